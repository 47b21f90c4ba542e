// ThunderScan 4-bit data: the codes, the restart of every row on a byte
// boundary, and pixels cut at the row and at the output end.
#include <gtest/gtest.h>

#include <string>

#include "codecs/thunder_decoder.h"
#include "tests/codecs/decoder_test_support.h"

namespace {

// Decodes hand-written ThunderScan bytes from a table, with a new decoder for every row width, and
// checks the packed pixels and that neither pointer moves. The top two bits of a byte choose the
// code: 00 a run, 01 three 2-bit deltas, 10 two 3-bit deltas, 11 a raw pixel.
TEST(ThunderDecoder, DecodesCodesRowByRow)
{
    const struct {
        const char* What;
        // In pixels, two to a byte, while UnpackedSize is in bytes. A row of 3 fills 2 bytes with
        // the last half byte 0: 5, 5, 5 becomes 55 50.
        int32_t RowWidth;
        std::string Packed;
        int32_t UnpackedSize;
        std::string Expected;
    } cases[] = {
        {"raw 5, a run of 2", 4, "C5 02", 2, "55 50"},
        {"2-bit delta code 2 puts no pixel", 4, "C5 48", 2, "55 50"},
        {"3-bit deltas +1 and +2", 4, "C5 8A", 2, "56 80"},
        {"3-bit code 4 puts no pixel, -3", 4, "C5 A5", 2, "52"},
        {"deltas wrap within 4 bits", 4, "C0 7F", 2, "0F ED"},
        {"a run at the start of a row repeats 0", 2, "02", 1, "00"},
        {"each row starts afresh on a byte boundary", 3, "C5 02 01 C7 C9", 4, "55 50 07 90"},
        {"a run is cut at the row end", 2, "C3 05 C9 CA", 2, "33 9A"},
        {"pixels past the output end are dropped", 8, "C1 07", 3, "11 11 11"},
        {"the packed bytes end in a row", 4, "C1", 2, "10"},
        {"a row width of 0 decodes nothing", 0, "C1 C2", 2, ""},
    };
    for (const auto& c : cases) {
        TThunderDecoder decoder(c.RowWidth);
        const TDecodeResult result = DecodeOnce(decoder, HexBytes(c.Packed), size_t(c.UnpackedSize), c.UnpackedSize);
        EXPECT_EQ(Hex(result.Output), Written(c.Expected, size_t(c.UnpackedSize))) << c.What;
        EXPECT_EQ(result.SourceMoved, 0) << c.What;
        EXPECT_EQ(result.DestMoved, 0) << c.What;
    }
}

}  // namespace
