#pragma once
// Deflate data in zlib streams (TIFF, Paint Shop Pro, PNG) through zlib's
// inflate. With autoReset every DecodeBlock is one whole stream (a TIFF
// strip); without it successive calls continue one stream across pieces of
// input (PNG image data chunks).
//
// A whole stream is first given to libdeflate, which inflates a stream held
// whole in about half zlib's time; whatever it does not decode cleanly, its
// checksum included, goes to zlib. So the pointers and the bytes produced are
// zlib's, except for the rare stream with a code zlib finds invalid that
// libdeflate takes, and whose checksum proves the data right: that comes out
// whole, as libdeflate decodes it (and as other TIFF readers built on it
// show it). Past what zlib produces of a damaged stream, the output may hold
// what libdeflate made of it.
#include <cstdint>

#include <libdeflate.h>
#include <zlib.h>

#include "codecs/decoder.h"

class TLZ77Decoder : public TDecoder {
public:
    // flushMode is passed to every inflate call (Z_PARTIAL_FLUSH, Z_FINISH).
    TLZ77Decoder(int32_t flushMode, bool autoReset);
    ~TLZ77Decoder() override;

    void BeginDecode() override;
    // Moves both pointers on past what inflate consumed and produced. A
    // corrupt stream is not reported: the output stays partly filled and,
    // without autoReset, later calls decode nothing. Running out of input or
    // output is no failure, so the next call goes on.
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;
    void EndDecode() override;
    void EncodeBlock(const uint8_t*, uint8_t*, uint32_t, uint32_t&) override {}

    uint32_t InputLeft() const { return FStream.avail_in; }
    uint32_t OutputLeft() const { return FStream.avail_out; }

private:
    bool DecodeWholeStream(const uint8_t*& source, uint8_t*& dest, uint32_t packedSize, uint32_t unpackedSize);

    z_stream FStream{};
    libdeflate_decompressor* FWholeStreams = nullptr;
    int32_t FFlushMode;
    bool FAutoReset;
    int32_t FLastResult = Z_OK;
    bool FStreamOpen = false;
};
