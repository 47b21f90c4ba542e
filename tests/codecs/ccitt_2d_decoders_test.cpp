// Two-dimensional fax rows: each mode coded by hand against a row above,
// what stops a damaged block, and strips that libtiff's tiffcp wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/ccitt_2d_decoders.h"
#include "tests/codecs/ccitt_test_bits.h"

namespace {

using namespace ccitt_test;

// The mode codes of T.4 table 4, written out.
const std::string Pass = "0001";
const std::string V0 = "1", VR1 = "011", VR2 = "000011", VR3 = "0000011";
const std::string VL1 = "010", VL2 = "000010", VL3 = "0000010";
const std::string UncompressedMode = "0000001111";

// Horizontal mode from a white a0: a white run, then a black one.
std::string Horizontal(int32_t white, int32_t black)
{
    return "001" + Code(White, white) + Code(Black, black);
}

enum class TScheme { Group3, Group4 };

// Rows as strings of '0' (white) and '1' (black), each padded to bytes.
Bytes Rows(const std::vector<std::string>& rows)
{
    Bytes bytes;
    for (const std::string& row : rows) {
        const Bytes packed = PackBits(row);
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    return bytes;
}

struct TDecoded {
    Bytes Output;
    size_t BytesReported;  // how far dest was moved on
};

TDecoded Decode(TScheme scheme, const Bytes& packed, uint32_t width, uint32_t rows, bool reversed = false)
{
    const size_t size = (width + 7) / 8 * size_t{rows};
    TDecoded decoded{Bytes(size, 0xAA), 0};
    const uint8_t* source = packed.data();
    uint8_t* dest = decoded.Output.data();
    if (scheme == TScheme::Group3)
        TCCITTFax3TwoDimensionalDecoder(1, reversed, width)
            .DecodeBlock(source, dest, int32_t(packed.size()), int32_t(size));
    else
        TCCITTFax4Decoder(0, reversed, width).DecodeBlock(source, dest, int32_t(packed.size()), int32_t(size));
    EXPECT_EQ(source, packed.data());
    decoded.BytesReported = size_t(dest - decoded.Output.data());
    return decoded;
}

// Group 4 coding: every row against the row above, the first against white.
std::string Group4(const std::vector<std::string>& codedRows)
{
    std::string bits;
    for (const std::string& row : codedRows)
        bits += row;
    return bits;
}

// Group 3 coding: an end-of-line code and the one-bit tag before each row.
std::string Group3(const std::vector<std::string>& codedRows, const std::vector<bool>& oneDimensional)
{
    std::string bits;
    for (size_t i = 0; i < codedRows.size(); ++i)
        bits += EndOfLine + (oneDimensional[i] ? "1" : "0") + codedRows[i];
    return bits;
}

TEST(CCITTTwoDimensionalRows, EachModeAgainstTheRowAbove)
{
    struct TCase {
        const char* Name;
        std::vector<std::string> CodedRows;
        std::vector<std::string> Expected;
    };
    // Reference rows: 0011110000 (changes at 2 and 6), 0000011100 (5, 8)
    // and 001111011000 (2, 6, 7, 9), each coded against white.
    const std::string twoToSix = Horizontal(2, 4) + V0;
    const std::string fiveToEight = Horizontal(5, 3) + V0;
    const TCase cases[] = {
        {"vertical 0 copies the row above", {twoToSix, V0 + V0 + V0}, {"0011110000", "0011110000"}},
        {"right 1", {fiveToEight, VR1 + V0 + V0}, {"0000011100", "0000001100"}},
        {"right 2", {fiveToEight, VR2 + V0 + V0}, {"0000011100", "0000000100"}},
        // a1 lands on the reference's next change: b1 is then the row's end.
        {"right 3", {fiveToEight, VR3 + V0}, {"0000011100", "0000000011"}},
        {"left 1", {fiveToEight, VL1 + V0 + V0}, {"0000011100", "0000111100"}},
        {"left 2", {fiveToEight, VL2 + V0 + V0}, {"0000011100", "0001111100"}},
        {"left 3", {fiveToEight, VL3 + V0 + V0}, {"0000011100", "0011111100"}},
        {"pass over a black run", {twoToSix, Pass + V0}, {"0011110000", "0000000000"}},
        {"pass, then horizontal from b2", {twoToSix, Pass + Horizontal(1, 2) + V0}, {"0011110000", "0000000110"}},
        {"row starting black: b1 may be pixel 0", {Horizontal(0, 3) + V0, V0 + V0 + V0}, {"1110000000", "1110000000"}},
        {"row ending black", {Horizontal(7, 3), V0 + V0}, {"0000000111", "0000000111"}},
        // After left 3 the next b1 is the reference change one back.
        {"b1 found behind the last b1",
         {Horizontal(2, 4) + Horizontal(1, 2) + V0, Horizontal(0, 3) + VL3 + V0 + V0 + V0 + V0},
         {"001111011000", "111011011000"}},
        {"make-up run in horizontal mode",
         {"001" + Code(White, 64) + Code(White, 1) + Code(Black, 3) + V0},
         {std::string(65, '0') + "111" + "00"}},
        {"zero-length runs cancel", {Horizontal(0, 0) + Horizontal(2, 2) + V0}, {"0011000000"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto width = uint32_t(c.Expected[0].size());
        const auto rows = uint32_t(c.Expected.size());
        const TDecoded g4 = Decode(TScheme::Group4, PackBits(Group4(c.CodedRows)), width, rows);
        EXPECT_EQ(g4.Output, Rows(c.Expected));
        EXPECT_EQ(g4.BytesReported, g4.Output.size());
        // The same rows in Group 3, two-dimensional after a one-dimensional
        // first row where that row's horizontal codes are runs alone.
        const TDecoded g3 =
            Decode(TScheme::Group3, PackBits(Group3(c.CodedRows, std::vector<bool>(c.CodedRows.size(), false))),
                   width, rows);
        EXPECT_EQ(g3.Output, Rows(c.Expected));
    }
}

TEST(CCITTFax3TwoDimensionalDecoder, TaggedRowsFillBitsAndBitOrder)
{
    // Row 1 one-dimensional, rows 2 and 3 two-dimensional against the row
    // above, row 4 one-dimensional again; then the return-to-control codes.
    const std::string row1 = Code(White, 2) + Code(Black, 4) + Code(White, 4);
    const std::string row4 = Code(White, 0) + Code(Black, 1) + Code(White, 8) + Code(Black, 1);
    const std::vector<std::string> coded = {row1, VR1 + V0 + V0, Pass + V0, row4};
    const std::vector<bool> oneDimensional = {true, false, false, true};
    const std::vector<std::string> expected = {"0011110000", "0001110000", "0000000000", "1000000001"};
    std::string returnToControl;
    for (int i = 0; i < 6; ++i)
        returnToControl += EndOfLine + "1";

    const std::string plain = Group3(coded, oneDimensional) + returnToControl;
    // Fill bits end every end-of-line code on a byte boundary (T4Options
    // bit 2); the tag bit starts the next byte.
    std::string aligned;
    for (size_t i = 0; i < coded.size(); ++i) {
        aligned += std::string((8 - (aligned.size() + 12) % 8) % 8, '0') + EndOfLine;
        aligned += (oneDimensional[i] ? "1" : "0") + coded[i];
    }
    for (const auto& [name, bits] : {std::pair{"plain", plain}, std::pair{"byte-aligned", aligned}}) {
        SCOPED_TRACE(name);
        const TDecoded decoded = Decode(TScheme::Group3, PackBits(bits), 10, 4);
        EXPECT_EQ(decoded.Output, Rows(expected));
        EXPECT_EQ(decoded.BytesReported, decoded.Output.size());
        EXPECT_EQ(Decode(TScheme::Group3, ReversedBitOrder(PackBits(bits)), 10, 4, true).Output, Rows(expected));
    }
}

TEST(CCITTFax4Decoder, ReversedBitOrderDecodesTheSameRows)
{
    const Bytes packed = PackBits(Group4({Horizontal(2, 4) + V0, VL1 + VR2 + V0}));
    const std::vector<std::string> expected = {"0011110000", "0111111100"};
    EXPECT_EQ(Decode(TScheme::Group4, ReversedBitOrder(packed), 10, 2, true).Output, Rows(expected));
}

// The rows before the damage come out, the damaged row and every row after
// it stay white, and dest stops after the last whole row.
TEST(CCITTTwoDimensionalRows, DamageEndsTheBlockWithWhiteRows)
{
    struct TCase {
        const char* Name;
        std::string SecondRow;  // coded against 0011110000, in a block of three rows
    };
    const TCase cases[] = {
        {"vertical right past the row's end", V0 + V0 + VR3},
        {"vertical left of a0", VL3},
        {"pass without b2 inside the row", V0 + V0 + Pass},
        {"horizontal run past the row", V0 + V0 + "001" + Code(White, 3) + Code(Black, 2)},
        {"make-up run past the row", "001" + Code(White, 64) + Code(White, 0) + Code(Black, 1)},
        {"no such mode code", V0 + "00000001"},
        {"end-of-line code inside the row", V0 + EndOfLine},
        {"extension other than uncompressed mode", "0000001000"},
        {"data ending inside the row", V0},
    };
    const std::string firstRow = Horizontal(2, 4) + V0;
    const std::string thirdRow = V0 + V0 + V0;
    const Bytes expected = Rows({"0011110000", "0000000000", "0000000000"});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool cut = std::string(c.Name) == "data ending inside the row";
        const std::vector<std::string> coded = cut ? std::vector{firstRow, c.SecondRow}
                                                   : std::vector{firstRow, c.SecondRow, thirdRow};
        for (const TScheme scheme : {TScheme::Group4, TScheme::Group3}) {
            const std::string bits = scheme == TScheme::Group4 ? Group4(coded)
                                                               : Group3(coded, std::vector<bool>(coded.size(), false));
            const TDecoded decoded = Decode(scheme, PackBits(bits), 10, 3);
            EXPECT_EQ(decoded.Output, expected);
            EXPECT_EQ(decoded.BytesReported, 2u);
        }
    }
}

TEST(CCITTFax3TwoDimensionalDecoder, DamageBetweenRowsEndsTheBlock)
{
    const std::string row1 = "1" + Code(White, 2) + Code(Black, 4) + Code(White, 4);
    const std::string row2 = "0" + V0 + V0 + V0;
    const struct {
        const char* Name;
        std::string Bits;
    } cases[] = {
        {"a one among the fill bits", EndOfLine + row1 + "0001" + EndOfLine + row2},
        {"end-of-line code too short", EndOfLine + row1 + "00000000001" + row2},
        {"no end-of-line code before the first row", row1 + EndOfLine + row2},
        {"one-dimensional run past the row", EndOfLine + "1" + Code(White, 8) + Code(Black, 3) + EndOfLine + row2},
        {"one-dimensional row cut short by an end-of-line code",
         EndOfLine + "1" + Code(White, 2) + EndOfLine + row2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDecoded decoded = Decode(TScheme::Group3, PackBits(c.Bits), 10, 2);
        const bool firstRowWhole = std::string(c.Name).find("fill") != std::string::npos ||
                                   std::string(c.Name).find("too short") != std::string::npos;
        EXPECT_EQ(decoded.Output, Rows({firstRowWhole ? "0011110000" : "0000000000", "0000000000"}));
        EXPECT_EQ(decoded.BytesReported, firstRowWhole ? 2u : 0u);
    }
}

TEST(CCITTTwoDimensionalRows, UncompressedModeIsRefusedInWords)
{
    for (const TScheme scheme : {TScheme::Group4, TScheme::Group3}) {
        const std::string row = Horizontal(2, 4) + UncompressedMode;
        const std::string bits = scheme == TScheme::Group4 ? Group4({row}) : Group3({row}, {false});
        try {
            Decode(scheme, PackBits(bits), 10, 1);
            ADD_FAILURE() << "decoded";
        } catch (const EGraphicCompression& error) {
            EXPECT_EQ(error.Message(), "Fax data in uncompressed mode is not supported.");
        }
    }
}

TEST(CCITTTwoDimensionalRows, NeverWritePastTheOutput)
{
    // Rows of 16 pixels, room for one and a half: the second row is cut.
    const Bytes packed = PackBits(Group4({"001" + Code(White, 0) + Code(Black, 16), V0 + V0, V0 + V0}));
    std::vector<uint8_t> guarded(7, 0x55);
    const uint8_t* source = packed.data();
    uint8_t* dest = guarded.data() + 2;
    TCCITTFax4Decoder(0, false, 16).DecodeBlock(source, dest, int32_t(packed.size()), 3);
    EXPECT_EQ(guarded, (std::vector<uint8_t>{0x55, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0x55}));
    EXPECT_EQ(dest, guarded.data() + 5);
}

TEST(CCITTTwoDimensionalRows, DecodeStripsThatTiffcpWrote)
{
    // every_code.pbm (every run length with a code of its own, in both
    // colours; see every_code.py) made into a min-is-white TIFF by
    // ImageMagick and compressed by tiffcp -r 100 -c g4 and -c g3:2d
    // (make_2d_fixtures.sh): rows of long runs, coded mostly in horizontal
    // mode.
    const std::string folder = std::string(ZV_TEST_DATA) + "/fax/";
    const Bytes expected = PortableBitmapRows(folder + "every_code.pbm");
    for (const auto& [file, scheme] : {std::pair{"every_code_g4.tif", TScheme::Group4},
                                       std::pair{"every_code_g3_2d.tif", TScheme::Group3}}) {
        SCOPED_TRACE(file);
        const TFaxStrip strip = ReadSingleStripTIFF(folder + file);
        ASSERT_EQ((strip.Width + 7) / 8 * strip.Height, expected.size());
        const TDecoded decoded = Decode(scheme, strip.Packed, strip.Width, strip.Height);
        EXPECT_EQ(decoded.Output, expected);
        EXPECT_EQ(decoded.BytesReported, expected.size());
    }
}

}  // namespace
