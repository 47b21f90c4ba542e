#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/ccitt_decoder.h"
#include "tests/codecs/ccitt_test_bits.h"

namespace {

using namespace ccitt_test;

Bytes Decode(TCCITTDecoder&& decoder, const Bytes& packed, size_t unpackedSize)
{
    Bytes output(unpackedSize, 0xAA);
    const uint8_t* source = packed.data();
    uint8_t* dest = output.data();
    decoder.DecodeBlock(source, dest, static_cast<int32_t>(packed.size()), static_cast<int32_t>(unpackedSize));
    EXPECT_EQ(source, packed.data());  // neither pointer moves on
    EXPECT_EQ(dest, output.data());
    return output;
}

Bytes DecodeMH(const Bytes& packed, uint32_t width, size_t unpackedSize, bool wordAligned = false, bool swap = false)
{
    return Decode(TCCITTMHDecoder(0, swap, wordAligned, width), packed, unpackedSize);
}

Bytes DecodeFax3(const Bytes& packed, uint32_t width, size_t unpackedSize, bool swap = false)
{
    return Decode(TCCITTFax3Decoder(0, swap, false, width), packed, unpackedSize);
}

TEST(CCITTCodes, EachColourFormsAPrefixFreeCode)
{
    for (const bool white : {true, false}) {
        const std::vector<TCCITTCode>& codes = CCITTCodes(white);
        EXPECT_EQ(codes.size(), 64u + 27u + 13u);
        for (const TCCITTCode& a : codes)
            for (const TCCITTCode& b : codes)
                if (&a != &b) {
                    ASSERT_NE(std::string(b.Bits).rfind(a.Bits, 0), 0u) << a.Bits << " is a prefix of " << b.Bits;
                }
    }
}

TEST(CCITTMHDecoder, DecodesEveryCodeWrittenOut)
{
    // Each run followed by one pixel of the other colour, so that a run one
    // pixel off shows; a make-up code needs a terminating code after it.
    for (const TRunCode& code : T4Codes()) {
        SCOPED_TRACE(std::string(code.White ? "white " : "black ") + std::to_string(code.Run));
        const std::string terminating = code.Run >= 64 ? Code(code.White, 0) : "";
        const std::string bits = code.White ? code.Bits + terminating + Code(Black, 1)
                                            : Code(White, 0) + code.Bits + terminating + Code(White, 1);
        const std::string pixels = std::string(static_cast<size_t>(code.Run), code.White ? '0' : '1') +
                                   (code.White ? "1" : "0");
        const Bytes row = PackBits(pixels);
        EXPECT_EQ(DecodeMH(PackBits(bits), static_cast<uint32_t>(pixels.size()), row.size()), row);
    }
}

TEST(CCITTMHDecoder, DecodesTheDescribedExamples)
{
    struct Case {
        const char* Name;
        Bytes Packed;
        uint32_t Width;
        size_t Size;
        Bytes Expected;
    };
    const Case cases[] = {
        {"white 8, black 2, fill bits", {0x9E, 0x00}, 10, 2, {0x00, 0xC0}},
        {"black run in the very last bits", {0x9E}, 10, 2, {0x00, 0xC0}},
        {"row starting black", PackBits(Code(White, 0) + Code(Black, 3) + Code(White, 5)), 8, 1, {0xE0}},
        {"make-up 64 plus terminating 1", PackBits(Code(White, 64) + Code(White, 1) + Code(Black, 7)), 72, 9,
         {0, 0, 0, 0, 0, 0, 0, 0, 0x7F}},
        {"truncated strip leaves white rows", PackBits(Code(White, 2) + Code(Black, 2)), 4, 3, {0x30, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeMH(c.Packed, c.Width, c.Size), c.Expected) << c.Name;
}

TEST(CCITTMHDecoder, RowsStartOnByteOrWordBoundaries)
{
    // Row 1 takes 22 bits: row 2 starts at byte 3, or at byte 4 when rows
    // are word aligned.
    Bytes packed = PackBits(Code(White, 0) + Code(Black, 16) + Code(White, 4));
    const size_t firstBytes = packed.size();
    const Bytes second = PackBits(Code(White, 18) + Code(Black, 2));
    Bytes byteAligned = packed;
    byteAligned.insert(byteAligned.end(), second.begin(), second.end());
    const Bytes rows = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x30};
    EXPECT_EQ(DecodeMH(byteAligned, 20, 6), rows);

    Bytes wordAligned = packed;
    if (firstBytes % 2 == 1)
        wordAligned.push_back(0xFF);  // skipped: the next row starts at an even offset
    wordAligned.insert(wordAligned.end(), second.begin(), second.end());
    EXPECT_EQ(DecodeMH(wordAligned, 20, 6, true), rows);
}

TEST(CCITTMHDecoder, ReversedBitOrderDecodesTheSameRows)
{
    Bytes packed = PackBits(Code(White, 0) + Code(Black, 2) + Code(White, 1) + Code(Black, 1) + Code(White, 3) +
                            Code(Black, 3));  // 1101000111
    const Bytes second = PackBits(Code(White, 2) + Code(Black, 1) + Code(White, 1) + Code(Black, 1) +
                                  Code(White, 1) + Code(Black, 1) + Code(White, 1) + Code(Black, 1) +
                                  Code(White, 1));  // 0010101010
    packed.insert(packed.end(), second.begin(), second.end());
    const Bytes reversed = ReversedBitOrder(packed);
    EXPECT_EQ(DecodeMH(reversed, 10, 4, false, true), DecodeMH(packed, 10, 4));
    EXPECT_EQ(DecodeMH(packed, 10, 4), (Bytes{0xD1, 0xC0, 0x2A, 0x80}));
}

TEST(CCITTDecoders, NeverWritePastTheOutput)
{
    // A run of 2560 + 63 black pixels in a 16-pixel row with room for 2 bytes.
    const Bytes huge = PackBits(Code(White, 0) + Code(Black, 2560) + Code(Black, 63));
    std::vector<uint8_t> guarded(6, 0x55);
    const uint8_t* source = huge.data();
    uint8_t* dest = guarded.data() + 2;
    TCCITTMHDecoder(0, false, false, 16).DecodeBlock(source, dest, int32_t(huge.size()), 2);
    EXPECT_EQ(guarded, (std::vector<uint8_t>{0x55, 0x55, 0xFF, 0xFF, 0x55, 0x55}));

    const Bytes fax = PackBits(EndOfLine + Code(White, 0) + Code(Black, 2560));
    dest = guarded.data() + 2;
    source = fax.data();
    TCCITTFax3Decoder(0, false, false, 8).DecodeBlock(source, dest, int32_t(fax.size()), 1);
    EXPECT_EQ(guarded, (std::vector<uint8_t>{0x55, 0x55, 0xFF, 0xFF, 0x55, 0x55}));
}

TEST(CCITTDecoders, EndlessMakeUpCodesFillTheRowWithoutOverflowing)
{
    // 900000 make-up codes of 2560 add up to more than a 32-bit run holds.
    std::string bits = Code(White, 0);
    for (int i = 0; i < 900000; ++i)
        bits += Code(Black, 2560);
    bits += Code(Black, 0);
    EXPECT_EQ(DecodeMH(PackBits(bits), 16, 2), (Bytes{0xFF, 0xFF}));
}

TEST(CCITTFax3Decoder, EndOfLineCodesWithOrWithoutFillBits)
{
    const std::string& eol = EndOfLine;
    const std::string row1 = Code(White, 3) + Code(Black, 4) + Code(White, 3);                   // 0001111000
    const std::string row2 = Code(White, 0) + Code(Black, 1) + Code(White, 8) + Code(Black, 1);  // 1000000001
    const Bytes plain = PackBits(eol + row1 + eol + row2 + eol + eol);
    const Bytes filled = PackBits("0000" + eol + row1 + "0000000" + eol + row2 + eol);
    const Bytes expected = {0x1E, 0x00, 0x80, 0x40};
    EXPECT_EQ(DecodeFax3(plain, 10, 4), expected);
    EXPECT_EQ(DecodeFax3(filled, 10, 4), expected);
    // A row cut short by an end-of-line code ends early; the next row follows.
    const Bytes shortRow = PackBits(eol + Code(White, 3) + Code(Black, 1) + eol + row2 + eol);
    EXPECT_EQ(DecodeFax3(shortRow, 10, 4), (Bytes{0x10, 0x00, 0x80, 0x40}));
}

TEST(CCITTDecoders, DecodeStripsThatOtherEncodersWrote)
{
    // runs.pbm (2600 x 6: single pixels, a 2400 run, white and black rows,
    // random runs up to 1800) and every_code.pbm (written by every_code.py:
    // every run length with a code of its own, in both colours) were made
    // into min-is-white TIFFs with ImageMagick (convert NAME.pbm -define
    // quantum:polarity=min-is-white -compress none) and compressed with
    // libtiff's tiffcp -r 100 -c g3:1d, -c g3:1d:fill, and -f lsb2msb -c g3:1d
    // for reversed bit order. tiffcp writes no modified Huffman strips, so
    // Pillow 9.4 saved those through its libtiff: Image.open("NAME.pbm")
    // .save("NAME_mh.tif", compression="tiff_ccitt", tiffinfo={262: 0}).
    const std::string folder = std::string(ZV_TEST_DATA) + "/fax/";
    const struct {
        const char* File;
        const char* Rows;
        bool ModifiedHuffman;
    } cases[] = {
        {"g3_1d.tif", "runs.pbm", false},
        {"g3_1d_fill.tif", "runs.pbm", false},
        {"g3_1d_lsb2msb.tif", "runs.pbm", false},
        {"every_code_g3.tif", "every_code.pbm", false},
        {"runs_mh.tif", "runs.pbm", true},
        {"every_code_mh.tif", "every_code.pbm", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const Bytes expected = PortableBitmapRows(folder + c.Rows);
        const TFaxStrip strip = ReadSingleStripTIFF(folder + c.File);
        ASSERT_EQ((strip.Width + 7) / 8 * strip.Height, expected.size());
        const Bytes decoded = c.ModifiedHuffman
                                  ? DecodeMH(strip.Packed, strip.Width, expected.size())
                                  : DecodeFax3(strip.Packed, strip.Width, expected.size(), strip.LeastSignificantBitFirst);
        EXPECT_EQ(decoded, expected);
    }
}

}  // namespace
