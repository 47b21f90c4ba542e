#include "codecs/lz77_decoder.h"

#include "codecs/bounded_buffers.h"
#include "codecs/decoder_messages.h"

TLZ77Decoder::TLZ77Decoder(int32_t flushMode, bool autoReset) : FFlushMode(flushMode), FAutoReset(autoReset) {}

TLZ77Decoder::~TLZ77Decoder()
{
    libdeflate_free_decompressor(FWholeStreams);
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

// A whole zlib stream inflated by libdeflate straight into Dest. A stream it
// refuses is inflated again by zlib, over what libdeflate left there.
bool TLZ77Decoder::DecodeWholeStream(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize,
                                     uint32_t unpackedSize)
{
    if (!FWholeStreams && !(FWholeStreams = libdeflate_alloc_decompressor()))
        return false;
    size_t consumed = 0;
    size_t produced = 0;
    if (libdeflate_zlib_decompress_ex(FWholeStreams, source, packedSize, dest, unpackedSize, &consumed, &produced) !=
        LIBDEFLATE_SUCCESS)
        return false;
    source += consumed;
    dest += produced;
    FStream.avail_in = static_cast<uInt>(packedSize - consumed);
    FStream.avail_out = static_cast<uInt>(unpackedSize - produced);
    FLastResult = Z_STREAM_END;
    return true;
}

void TLZ77Decoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    if (FAutoReset && DecodeWholeStream(source, dest, SizeOrNothing(packedSize), SizeOrNothing(unpackedSize)))
        return;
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
