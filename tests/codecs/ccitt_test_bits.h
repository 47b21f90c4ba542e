#pragma once
// Fax data for the decoder tests, written out by hand from the code tables
// of ITU-T T.4 (not taken from the decoder's tables, so that a wrong entry
// there fails a test), and fax strips read from the fixtures.
#include <cstdint>
#include <string>
#include <vector>

namespace ccitt_test {

using Bytes = std::vector<uint8_t>;

// Packs a string of '0' and '1' into bytes, most significant bit first,
// padded with zero bits.
Bytes PackBits(const std::string& bits);
// Each byte with its bit order reversed, as fill order 2 stores it.
Bytes ReversedBitOrder(Bytes bytes);

inline constexpr bool White = true;
inline constexpr bool Black = false;

struct TRunCode {
    bool White;
    int32_t Run;
    const char* Bits;
};
// Terminating codes, make-up codes, and the extended make-up codes both
// colours share; not every run length.
const std::vector<TRunCode>& T4Codes();
// The code of a run that T4Codes holds.
std::string Code(bool white, int32_t run);

inline const std::string EndOfLine = "000000000001";

// The smallest TIFF reading a test needs: the first image's size, fill
// order and its single strip.
struct TFaxStrip {
    uint32_t Width = 0, Height = 0;
    bool LeastSignificantBitFirst = false;
    Bytes Packed;
};
TFaxStrip ReadSingleStripTIFF(const std::string& path);

// Rows of a binary PBM, as the decoders write them.
Bytes PortableBitmapRows(const std::string& path);

}  // namespace ccitt_test
