#pragma once
// The fax decoders whose rows may be coded two-dimensionally: T.4 rows with
// a one-bit tag after each end-of-line code (TIFF compression 3 with
// T4Options bit 0), and T.6 rows (TIFF compression 4).
#include "codecs/ccitt_rows.h"

// Output as TCCITTDecoder's. Source is not moved on; dest is moved on past
// the rows decoded whole, so a block that breaks off shows where. The first
// row of each block is coded against a white row.
class TCCITTFax3TwoDimensionalDecoder : public TCCITTRowDecoder {
public:
    using TCCITTRowDecoder::TCCITTRowDecoder;
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;

private:
    bool ReadEndOfLine();
};

// Every row coded against the row above, without end-of-line codes; the
// end-of-block code ends the block.
class TCCITTFax4Decoder : public TCCITTRowDecoder {
public:
    using TCCITTRowDecoder::TCCITTRowDecoder;
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;
};
