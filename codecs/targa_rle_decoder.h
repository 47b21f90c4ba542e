#pragma once
// Targa's run-length scheme over whole pixels of 1 (depth 8), 2 (15, 16),
// 3 (24) or 4 (32) bytes, copied as stored; other depths are neither
// decoded nor packed.
#include <cstdint>

#include "codecs/decoder.h"

class TTargaRLEDecoder : public TDecoder {
public:
    explicit TTargaRLEDecoder(uint32_t pixelDepth) : FPixelDepth(pixelDepth) {}

    // unpackedSize counts pixels; packedSize is the bytes from source to the
    // end of the packed buffer. A packet longer than the pixels still wanted
    // is consumed whole and stored in part; one crossing the end of the packed
    // bytes stores its whole pixels there. Source moves on past the last
    // packet consumed, and Dest past the last pixel stored, so that a reader
    // knows how much a damaged file held.
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;

    // Packs count pixels; dest needs room for count × (pixel bytes + 1) bytes.
    void EncodeBlock(const uint8_t* source, uint8_t* dest, uint32_t count, uint32_t& bytesStored) override;

private:
    uint32_t FPixelDepth;
};
