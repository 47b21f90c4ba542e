/*
 * Writes the single byte that TGIFImage puts after its frames.
 */
#include "formats/gif/gif_item.h"

#include "platform/streams.h"
#include "formats/gif/gif_types.h"

void TGIFTrailer::SaveToStream(TStream& stream)
{
    stream.WriteBuffer(&GIFTrailer, 1);
}
