// TIFF LZW: a strip written by libtiff's tiffcp (through every code width and
// past a full table, so with clear codes), cut outputs and inputs, and codes
// that corrupt data cannot send.
#include <gtest/gtest.h>

#include <string>

#include "codecs/lzw_decoder.h"
#include "tests/codecs/decoder_test_support.h"
#include "tests/test_files.h"

namespace {

// The 128 x 128 gray picture behind tests/data/lzw/pattern_128x128.lzw: eight
// levels from a linear congruential generator, saved uncompressed by Pillow
// and compressed with `tiffcp -c lzw -r 128` (one strip).
TBytes Pattern()
{
    TBytes bytes;
    uint32_t x = 1;
    for (int i = 0; i < 128 * 128; ++i) {
        x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
        bytes.push_back(static_cast<uint8_t>(((x >> 16) & 7) * 32));
    }
    return bytes;
}

TBytes PatternStrip()
{
    return ReadWholeFile(std::string(ZV_TEST_DATA) + "/lzw/pattern_128x128.lzw");
}

TEST(LZWDecoder, DecodesAStripOfAnotherWriterAndMovesDestPastIt)
{
    const TBytes expected = Pattern();
    TLZWDecoder decoder;
    for (int pass = 0; pass < 2; ++pass) {  // every block starts with a fresh table
        const TDecodeResult result = DecodeOnce(decoder, PatternStrip(), expected.size(), int32_t(expected.size()));
        EXPECT_EQ(result.Output, expected) << "pass " << pass;
        EXPECT_EQ(result.DestMoved, ptrdiff_t(expected.size()));
        EXPECT_EQ(result.SourceMoved, 0);
    }
}

TEST(LZWDecoder, StopsAtTheEndOfTheOutputOrOfTheInput)
{
    const TBytes expected = Pattern();
    TLZWDecoder decoder;
    // A cut within a long string keeps the string's head.
    for (const size_t room : {size_t(1), size_t(1000), size_t(9999)}) {
        const TDecodeResult result = DecodeOnce(decoder, PatternStrip(), room, int32_t(room));
        EXPECT_EQ(result.Output, TBytes(expected.begin(), expected.begin() + ptrdiff_t(room))) << room;
        EXPECT_EQ(result.DestMoved, ptrdiff_t(room));
    }
    TBytes half = PatternStrip();
    half.resize(half.size() / 2);
    const TDecodeResult result = DecodeOnce(decoder, half, expected.size(), int32_t(expected.size()));
    ASSERT_GT(result.DestMoved, 0);
    ASSERT_LT(result.DestMoved, ptrdiff_t(expected.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + result.DestMoved, result.Output.begin()));
    EXPECT_EQ(result.Output[size_t(result.DestMoved)], Untouched);
}

TEST(LZWDecoder, CodesTheDataCannotSendYetEndTheBlock)
{
    // 9-bit codes, packed by hand.
    struct TCase {
        const char* Name;
        const char* Packed;
        const char* Written;
    };
    const TCase cases[] = {
        // 256 65 66 258 257: "AB" then "AB" again, then the end code.
        {"known codes", "80 10 48 50 28 08", "41 42 41 42"},
        // 256 65 66 260: 260 is two codes ahead.
        {"code ahead of the table", "80 10 48 50 40", "41 42"},
        // 258 first: no string has been added yet.
        {"string code first", "81 00", ""},
        // 256 65 258: the entry the code itself completes, "A" + "A".
        {"code of the next entry", "80 10 60 40", "41 41 41"},
    };
    for (const TCase& c : cases) {
        TLZWDecoder decoder;
        const TDecodeResult result = DecodeOnce(decoder, HexBytes(c.Packed), 8, 8);
        EXPECT_EQ(Hex(result.Output), Written(c.Written, 8)) << c.Name;
    }
}

}  // namespace
