#include "codecs/lz77_decoder.h"

#include "codecs/bounded_buffers.h"
#include "codecs/decoder_messages.h"

TLZ77Decoder::TLZ77Decoder(int32_t flushMode, bool autoReset) : FFlushMode(flushMode), FAutoReset(autoReset) {}

TLZ77Decoder::~TLZ77Decoder()
{
    // A caller that left without EndDecode must not leak the inflate state.
    if (FStreamOpen)
        inflateEnd(&FStream);
}

void TLZ77Decoder::BeginDecode()
{
    FLastResult = inflateInit(&FStream);
    if (FLastResult < 0)
        RaiseCompressionError(SLZ77DecompressionError);
    FStreamOpen = true;
}

void TLZ77Decoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    FStream.next_in = const_cast<Bytef*>(source);  // inflate only reads its input
    FStream.avail_in = static_cast<uInt>(SizeOrNothing(packedSize));
    if (FAutoReset)
        FLastResult = inflateReset(&FStream);
    // Z_BUF_ERROR only says that the last call had no room to make progress
    // (an empty PNG data chunk, say); the stream goes on with the next one.
    if (FLastResult != Z_OK && FLastResult != Z_BUF_ERROR)
        return;
    FStream.next_out = dest;
    FStream.avail_out = static_cast<uInt>(SizeOrNothing(unpackedSize));
    FLastResult = inflate(&FStream, FFlushMode);
    source = FStream.next_in;
    dest = FStream.next_out;
}

void TLZ77Decoder::EndDecode()
{
    FStreamOpen = false;
    if (inflateEnd(&FStream) < 0)
        RaiseCompressionError(SLZ77DecompressionError);
}
