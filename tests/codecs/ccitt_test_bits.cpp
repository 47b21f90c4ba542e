/*
 * Builds the fax bit streams and expected bitmaps for the decoder tests. Codes are looked up as
 * text, joined by the caller into one string and packed into bytes last, because codes do not end
 * on byte boundaries. For the fixtures, one reader takes the packed strip out of a TIFF and the
 * other the rows it should decode to.
 */
#include "tests/codecs/ccitt_test_bits.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/test_files.h"

namespace ccitt_test {

Bytes PackBits(const std::string& bits)
{
    // The size rounds up: the 12 bits of an end-of-line code take two bytes, 00 10, its one being
    // bit 11, or 0x80 >> 3 in byte 1.
    Bytes bytes((bits.size() + 7) / 8);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | (0x80 >> (i % 8)));
    return bytes;
}

Bytes ReversedBitOrder(Bytes bytes)
{
    for (uint8_t& byte : bytes) {
        uint8_t reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (byte & (1 << bit))
                reversed = static_cast<uint8_t>(reversed | (0x80 >> bit));
        byte = reversed;
    }
    return bytes;
}

const std::vector<TRunCode>& T4Codes()
{
    static const std::vector<TRunCode> codes = {
        // terminating
        {White, 0, "00110101"}, {White, 1, "000111"}, {White, 2, "0111"}, {White, 3, "1000"}, {White, 4, "1011"},
        {White, 5, "1100"}, {White, 7, "1111"}, {White, 8, "10011"}, {White, 18, "0100111"},
        {White, 29, "00000010"}, {White, 63, "00110100"},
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
    return codes;
}

std::string Code(bool white, int32_t run)
{
    // Finds one exact entry and splits nothing: for a run of 65 the caller joins the codes of 64
    // and 1.
    for (const TRunCode& code : T4Codes())
        if (code.White == white && code.Run == run)
            return code.Bits;
    ADD_FAILURE() << "no code written out for run " << run;
    return "";
}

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
        // An entry holds tag, type, count and value in 12 bytes. A 16-bit value (type 3) fills
        // just the first two of the four value bytes.
        tags[u16(entry)] = type == 3 ? u16(entry + 8) : u32(entry + 8);
    }
    // A tag the directory lacks reads as 0, so without a fill order the strip counts as most
    // significant bit first.
    TFaxStrip strip{tags[256], tags[257], tags[266] == 2, {}};
    const size_t offset = tags[273], count = tags[279];
    strip.Packed.assign(file.begin() + static_cast<ptrdiff_t>(offset),
                        file.begin() + static_cast<ptrdiff_t>(offset + count));
    return strip;
}

Bytes PortableBitmapRows(const std::string& path)
{
    const Bytes file = ReadWholeFile(path);
    size_t start = 0;
    // The header must be exactly two lines. The increment still runs after the second newline,
    // leaving start on the first pixel byte.
    for (int lines = 0; lines < 2; ++start)
        if (file[start] == '\n')
            ++lines;
    return Bytes(file.begin() + static_cast<ptrdiff_t>(start), file.end());
}

}  // namespace ccitt_test
