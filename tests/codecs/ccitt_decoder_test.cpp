#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "codecs/ccitt_decoder.h"
#include "tests/test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Packs a string of '0' and '1' into bytes, most significant bit first,
// padded with zero bits.
Bytes PackBits(const std::string& bits)
{
    Bytes bytes((bits.size() + 7) / 8);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | (0x80 >> (i % 8)));
    return bytes;
}

constexpr bool White = true;
constexpr bool Black = false;

struct TRunCode {
    bool White;
    int32_t Run;
    const char* Bits;
};

// Codes written out from the tables of ITU-T T.4, not taken from the
// decoder's tables, so that a wrong entry there fails a test: terminating
// codes, make-up codes, and the extended make-up codes both colours share.
const TRunCode T4Codes[] = {
    // terminating
    {White, 0, "00110101"}, {White, 1, "000111"}, {White, 2, "0111"}, {White, 3, "1000"}, {White, 4, "1011"},
    {White, 5, "1100"}, {White, 8, "10011"}, {White, 18, "0100111"}, {White, 29, "00000010"},
    {White, 63, "00110100"},
    {Black, 0, "0000110111"}, {Black, 1, "010"}, {Black, 2, "11"}, {Black, 3, "10"}, {Black, 4, "011"},
    {Black, 7, "00011"}, {Black, 16, "0000010111"}, {Black, 19, "00001100111"}, {Black, 63, "000001100111"},
    // make-up
    {White, 64, "11011"}, {White, 128, "10010"}, {White, 640, "01100111"}, {White, 1728, "010011011"},
    {Black, 64, "0000001111"}, {Black, 128, "000011001000"}, {Black, 640, "0000001001010"},
    {Black, 1728, "0000001100101"},
    // extended make-up
    {White, 1792, "00000001000"}, {Black, 1792, "00000001000"}, {White, 2048, "000000010011"},
    {White, 2560, "000000011111"}, {Black, 2560, "000000011111"},
};

const std::string EndOfLine = "000000000001";

std::string Code(bool white, int32_t run)
{
    for (const TRunCode& code : T4Codes)
        if (code.White == white && code.Run == run)
            return code.Bits;
    ADD_FAILURE() << "no code written out for run " << run;
    return "";
}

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
    for (const TRunCode& code : T4Codes) {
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
    Bytes reversed = packed;
    for (uint8_t& byte : reversed) {
        uint8_t r = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (byte & (1 << bit))
                r = static_cast<uint8_t>(r | (0x80 >> bit));
        byte = r;
    }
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

// The smallest TIFF reading a test needs: the first image's size, fill
// order and its single strip.
struct TFaxStrip {
    uint32_t Width = 0, Height = 0;
    bool LeastSignificantBitFirst = false;
    Bytes Packed;
};

TFaxStrip ReadSingleStripTIFF(const std::string& path)
{
    const Bytes file = ReadWholeFile(path);
    auto u16 = [&](size_t at) { return uint32_t(file.at(at) | (file.at(at + 1) << 8)); };
    auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
    EXPECT_EQ(u16(0), 0x4949u) << "the fixtures are little-endian";
    std::map<uint32_t, uint32_t> tags;
    const size_t directory = u32(4);
    for (uint32_t i = 0; i < u16(directory); ++i) {
        const size_t entry = directory + 2 + 12 * i;
        const uint32_t type = u16(entry + 2);
        tags[u16(entry)] = type == 3 ? u16(entry + 8) : u32(entry + 8);
    }
    TFaxStrip strip{tags[256], tags[257], tags[266] == 2, {}};
    const size_t offset = tags[273], count = tags[279];
    strip.Packed.assign(file.begin() + static_cast<ptrdiff_t>(offset), file.begin() + static_cast<ptrdiff_t>(offset + count));
    return strip;
}

// Rows of the binary PBM, as the decoder writes them.
Bytes PortableBitmapRows(const std::string& path)
{
    const Bytes file = ReadWholeFile(path);
    size_t start = 0;
    for (int lines = 0; lines < 2; ++start)
        if (file[start] == '\n')
            ++lines;
    return Bytes(file.begin() + static_cast<ptrdiff_t>(start), file.end());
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
