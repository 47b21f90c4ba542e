#pragma once
// ThunderScan 4-bit data (TIFF compression 32809): two pixels per byte, the
// first in the high nibble, coded as runs of the last pixel, 2- and 3-bit
// deltas from it, and raw pixels.
//
// Every row of rowWidth pixels starts afresh (last pixel 0) on a byte
// boundary, (rowWidth + 1) / 2 bytes after the previous one: ThunderScan
// encodes each row on its own, so restarting only every second row would
// carry the previous row's last pixel into the next and shift every row of
// odd width by half a byte. Pixels beyond the row or beyond unpackedSize
// bytes are dropped; decoding stops when the packed bytes are used up.
#include <cstdint>

#include "codecs/decoder.h"

class TThunderDecoder : public TDecoder {
public:
    explicit TThunderDecoder(int32_t rowWidth) : FRowWidth(rowWidth) {}

    // Pointers are not moved on.
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;
    void EncodeBlock(const uint8_t*, uint8_t*, uint32_t, uint32_t&) override {}

private:
    int32_t FRowWidth;
};
