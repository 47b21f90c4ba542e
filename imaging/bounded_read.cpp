/*
 * Clips a read to what the stream holds: of 100 bytes, offset 90 and count 20 ask for 10.
 */
#include "imaging/bounded_read.h"

#include <algorithm>

#include "platform/streams.h"

size_t ReadAtMost(TStream& stream, int64_t offset, uint8_t* target, size_t count)
{
    const int64_t available = stream.Size() - offset;
    if (offset < 0 || available <= 0 || count == 0)
        return 0;
    stream.SetPosition(offset);
    return stream.Read(target, std::min(count, static_cast<size_t>(available)));
}
