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

std::string CodeOf(bool white, int32_t run)
{
    for (const TCCITTCode& code : CCITTCodes(white))
        if (code.Run == run)
            return code.Bits;
    ADD_FAILURE() << "no code for run " << run;
    return "";
}

// The codes of one run: make-up codes while the run is 64 or more, then a
// terminating code.
std::string RunCodes(bool white, int32_t run)
{
    std::string bits;
    while (run >= 64) {
        const int32_t makeUp = std::min(run / 64 * 64, 2560);
        bits += CodeOf(white, makeUp);
        run -= makeUp;
    }
    return bits + CodeOf(white, run);
}

// A row of pixels ('1' black) coded as alternating runs starting white.
std::string RowCodes(const std::string& pixels)
{
    std::string bits;
    bool white = true;
    size_t x = 0;
    while (x < pixels.size() || (x == 0 && pixels.empty())) {
        size_t end = x;
        while (end < pixels.size() && (pixels[end] == '1') != white)
            ++end;
        bits += RunCodes(white, static_cast<int32_t>(end - x));
        x = end;
        white = !white;
        if (x == pixels.size())
            break;
    }
    return bits;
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
                if (&a != &b)
                    ASSERT_NE(std::string(b.Bits).rfind(a.Bits, 0), 0u) << a.Bits << " is a prefix of " << b.Bits;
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
        {"row starting black", PackBits(CodeOf(true, 0) + CodeOf(false, 3) + CodeOf(true, 5)), 8, 1, {0xE0}},
        {"make-up 64 plus terminating 1", PackBits("11011" "000111" + CodeOf(false, 7)), 72, 9,
         {0, 0, 0, 0, 0, 0, 0, 0, 0x7F}},
        {"truncated strip leaves white rows", PackBits(CodeOf(true, 2) + CodeOf(false, 2)), 4, 3, {0x30, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeMH(c.Packed, c.Width, c.Size), c.Expected) << c.Name;
}

TEST(CCITTMHDecoder, RowsStartOnByteOrWordBoundaries)
{
    // Row 1 is 13 bits; row 2 then starts at byte 2, or at byte 2 as well
    // when word aligned; a longer first row moves the word-aligned start on.
    const std::string first = RowCodes("11111111111111110000");  // 20 pixels
    Bytes packed = PackBits(first);
    const size_t firstBytes = packed.size();
    const Bytes second = PackBits(RowCodes("00000000000000000011"));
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
    Bytes packed = PackBits(RowCodes("1101000111"));
    const Bytes second = PackBits(RowCodes("0010101010"));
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
    const Bytes huge = PackBits(CodeOf(true, 0) + CodeOf(false, 2560) + CodeOf(false, 63));
    std::vector<uint8_t> guarded(6, 0x55);
    const uint8_t* source = huge.data();
    uint8_t* dest = guarded.data() + 2;
    TCCITTMHDecoder(0, false, false, 16).DecodeBlock(source, dest, int32_t(huge.size()), 2);
    EXPECT_EQ(guarded, (std::vector<uint8_t>{0x55, 0x55, 0xFF, 0xFF, 0x55, 0x55}));

    const Bytes fax = PackBits("000000000001" + CodeOf(true, 0) + CodeOf(false, 2560));
    dest = guarded.data() + 2;
    source = fax.data();
    TCCITTFax3Decoder(0, false, false, 8).DecodeBlock(source, dest, int32_t(fax.size()), 1);
    EXPECT_EQ(guarded, (std::vector<uint8_t>{0x55, 0x55, 0xFF, 0xFF, 0x55, 0x55}));
}

TEST(CCITTFax3Decoder, EndOfLineCodesWithOrWithoutFillBits)
{
    const std::string eol = "000000000001";
    const std::string row1 = RowCodes("0001111000"), row2 = RowCodes("1000000001");
    const Bytes plain = PackBits(eol + row1 + eol + row2 + eol + eol);
    const Bytes filled = PackBits("0000" + eol + row1 + "0000000" + eol + row2 + eol);
    const Bytes expected = {0x1E, 0x00, 0x80, 0x40};
    EXPECT_EQ(DecodeFax3(plain, 10, 4), expected);
    EXPECT_EQ(DecodeFax3(filled, 10, 4), expected);
    // A row cut short by an end-of-line code ends early; the next row follows.
    const Bytes shortRow = PackBits(eol + RowCodes("0001") + eol + row2 + eol);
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

TEST(CCITTFax3Decoder, DecodesStripsThatOtherEncodersWrote)
{
    // runs.pbm (2600 x 6: single pixels, a 2400 run, white and black rows,
    // random runs up to 1800) was made into a min-is-white TIFF with
    // ImageMagick (convert runs.pbm -define quantum:polarity=min-is-white
    // -compress none) and compressed with libtiff's tiffcp -r 100 -c g3:1d,
    // -c g3:1d:fill, and -f lsb2msb -c g3:1d for reversed bit order.
    const std::string folder = std::string(ZV_TEST_DATA) + "/fax/";
    const Bytes expected = PortableBitmapRows(folder + "runs.pbm");
    for (const char* name : {"g3_1d.tif", "g3_1d_fill.tif", "g3_1d_lsb2msb.tif"}) {
        SCOPED_TRACE(name);
        const TFaxStrip strip = ReadSingleStripTIFF(folder + name);
        ASSERT_EQ(strip.Width, 2600u);
        ASSERT_EQ(strip.Height, 6u);
        EXPECT_EQ(DecodeFax3(strip.Packed, strip.Width, expected.size(), strip.LeastSignificantBitFirst), expected);
    }
}

TEST(CCITTMHDecoder, DecodesTheSameRowsWithoutEndOfLineCodes)
{
    const std::string folder = std::string(ZV_TEST_DATA) + "/fax/";
    const Bytes rows = PortableBitmapRows(folder + "runs.pbm");
    const size_t rowBytes = (2600 + 7) / 8;
    Bytes packed;
    for (size_t y = 0; y < 6; ++y) {
        std::string pixels;
        for (size_t x = 0; x < 2600; ++x)
            pixels += (rows[y * rowBytes + x / 8] & (0x80 >> (x % 8))) ? '1' : '0';
        const Bytes row = PackBits(RowCodes(pixels));
        packed.insert(packed.end(), row.begin(), row.end());
    }
    EXPECT_EQ(DecodeMH(packed, 2600, rows.size()), rows);
}

}  // namespace
