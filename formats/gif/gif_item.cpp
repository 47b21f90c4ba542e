#include "formats/gif/gif_item.h"

#include <cstdint>

#include "platform/streams.h"

void TGIFTrailer::SaveToStream(TStream& stream)
{
    const uint8_t trailer = 0x3B;
    stream.WriteBuffer(&trailer, 1);
}
