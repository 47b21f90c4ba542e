/*
 * Compresses the bytes given to Write into one zlib stream and cuts it into IDAT chunks of the
 * chosen size. Deflate passes each full buffer on, and Finish has to follow the last Write, since
 * the destructor only releases zlib's state and writes nothing.
 */
#include "formats/png/png_idat_stream.h"

#include <algorithm>
#include <string>

#include "platform/exceptions.h"
#include "formats/png/png_chunk_stream.h"
#include "formats/writer_messages.h"

namespace {

[[noreturn]] void RaiseCompressionError(int code)
{
    throw EInvalidOperation(FormatMessage(SPNGCompressionError, {std::to_string(code)}));
}

// zlib counts its input in 32-bit units.
constexpr size_t MaxDeflateInput = size_t{1} << 30;

}  // namespace

TIDATStream::TIDATStream(TStream& target, int deflateLevel, uint32_t chunkSize) : FTarget(target)
{
    // Checked before deflateInit, as the destructor does not run for a constructor that throws.
    if (chunkSize == 0 || chunkSize > MaxPNGChunkLength)
        throw EInvalidOperation(FormatMessage(SPNGChunkSizeInvalid, {std::to_string(chunkSize)}));
    FBuffer.resize(chunkSize);
    const int result = deflateInit(&FZlib, deflateLevel);
    if (result != Z_OK)
        RaiseCompressionError(result);
    FZlib.next_out = FBuffer.data();
    FZlib.avail_out = chunkSize;
}

TIDATStream::~TIDATStream()
{
    deflateEnd(&FZlib);
}

void TIDATStream::Write(const uint8_t* data, size_t size)
{
    while (size > 0) {
        const size_t piece = std::min(size, MaxDeflateInput);
        FZlib.next_in = const_cast<Bytef*>(data);
        FZlib.avail_in = static_cast<uInt>(piece);
        // Consumed input may still sit inside zlib; it comes out with later calls or in Finish.
        while (FZlib.avail_in > 0)
            Deflate(Z_NO_FLUSH);
        data += piece;
        size -= piece;
    }
}

void TIDATStream::Finish()
{
    // With a chunk size of 8192, a stream of 20000 bytes goes out as 8192, 8192 and 3616.
    while (Deflate(Z_FINISH) != Z_STREAM_END) {
    }
    // A full buffer went out inside Deflate, so this is never an empty chunk.
    if (FZlib.avail_out < FBuffer.size())
        WriteBufferedChunk();
}

int TIDATStream::Deflate(int flush)
{
    const int result = deflate(&FZlib, flush);
    if (result == Z_STREAM_ERROR)
        RaiseCompressionError(result);
    // With a full buffer zlib might have more to give: pass it on first.
    if (FZlib.avail_out == 0 && result != Z_STREAM_END)
        WriteBufferedChunk();
    return result;
}

void TIDATStream::WriteBufferedChunk()
{
    const size_t filled = FBuffer.size() - FZlib.avail_out;
    WritePNGChunk(FTarget, "IDAT", FBuffer.data(), filled);
    // Emptying the buffer at once gives the next deflate call room to write.
    FZlib.next_out = FBuffer.data();
    FZlib.avail_out = static_cast<uInt>(FBuffer.size());
}
