#include "formats/gif/gif_block_writer.h"

#include "platform/exceptions.h"
#include "formats/gif/gif_messages.h"

size_t TGIFStream::Read(void*, size_t)
{
    throw Exception(SGIFInvalidStreamOperation);
}

size_t TGIFStream::Write(const void*, size_t)
{
    throw Exception(SGIFInvalidStreamOperation);
}

int64_t TGIFStream::Seek(int64_t, TSeekOrigin)
{
    throw Exception(SGIFInvalidStreamOperation);
}

size_t TGIFWriter::Write(const void* buffer, size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < count; ++i)
        WriteByte(bytes[i]);
    return count;
}

// An empty buffer writes nothing: the only empty block is the terminator,
// which the encoder writes itself.
void TGIFWriter::Flush()
{
    if (FPosition == 1)
        return;
    FBuffer[0] = static_cast<uint8_t>(FPosition - 1);
    FStream.WriteBuffer(FBuffer.data(), FPosition);
    FPosition = 1;
}
