#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imaging/format_registry.h"
#include "platform/streams.h"
#include "readers/rla_graphic.h"
#include "tests/readers/reader_test_support.h"
#include "tests/shown_warnings.h"
#include "tests/test_pictures.h"

namespace {

// Alias/Wavefront layout: a 740-byte big-endian header (window and active
// window as left, right, bottom, top at 0 and 8; colour and matte channel
// counts at 20 and 22; revision 0xFFFE at 26; gamma text at 28; channel
// space text at 580; bits per channel at 658), a table of 32-bit row
// offsets, then per row each channel as a 16-bit byte count and packets
// (count c >= 0: a run of c + 1 copies of the next byte; c < 0: -c literal
// bytes).
struct THeaderFields {
    int16_t Width = 1;
    int16_t Bottom = 0;
    int16_t Top = 0;
    int16_t ColourChannels = 3;
    int16_t MatteChannels = 0;
    uint16_t Revision = 0xFFFE;
    std::string Gamma = "1.0";
    std::string Space = "rgb";
    int16_t Bits = 8;
};

void PutBig16(TBytes& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = uint8_t(value >> 8);
    bytes[offset + 1] = uint8_t(value);
}

TBytes Header(const THeaderFields& f)
{
    TBytes bytes(740, 0);
    for (const size_t window : {0, 8}) {
        PutBig16(bytes, window + 2, uint16_t(f.Width - 1));
        PutBig16(bytes, window + 4, uint16_t(f.Bottom));
        PutBig16(bytes, window + 6, uint16_t(f.Top));
    }
    PutBig16(bytes, 20, uint16_t(f.ColourChannels));
    PutBig16(bytes, 22, uint16_t(f.MatteChannels));
    PutBig16(bytes, 26, f.Revision);
    std::copy(f.Gamma.begin(), f.Gamma.end(), bytes.begin() + 28);
    std::copy(f.Space.begin(), f.Space.end(), bytes.begin() + 580);
    PutBig16(bytes, 658, uint16_t(f.Bits));
    return bytes;
}

// One channel of a row packed as a single literal packet.
TBytes Literal(const TBytes& values)
{
    TBytes bytes;
    AppendBig16(bytes, uint16_t(values.size() + 1));
    bytes.push_back(uint8_t(-int(values.size())));
    return bytes + values;
}

// The header, the offset table and the rows in their stored order, each
// row given as its packed channels.
TBytes RLAFile(const THeaderFields& fields, const std::vector<TBytes>& rows)
{
    TBytes table, data;
    for (const TBytes& row : rows) {
        AppendBig32(table, uint32_t(740 + 4 * rows.size() + data.size()));
        data = data + row;
    }
    return Header(fields) + table + data;
}

TBytes Row(const TBytes& red, const TBytes& green, const TBytes& blue)
{
    return Literal(red) + Literal(green) + Literal(blue);
}

const std::string Damaged =
    "The Alias/Wavefront file is damaged or cut short: the parts of the image it does not hold are left white.";
const TBytes White = {255, 255, 255};

TEST(RLAGraphic, RowsStoredBottomUpOrTopDown)
{
    const std::vector<TBytes> rows = {Row({10, 11}, {20, 21}, {30, 31}), Row({40, 41}, {50, 51}, {60, 61})};
    const TBytes first = {10, 20, 30, 11, 21, 31}, second = {40, 50, 60, 41, 51, 61};
    const TBytes bottomUp = RLAFile({.Width = 2, .Bottom = 0, .Top = 1}, rows);
    TMemoryStream stream(bottomUp);
    EXPECT_EQ(GlobalFormatList->ClassFromContent(stream), TRLAGraphic::StaticClass());
    const auto graphic = LoadWith<TRLAGraphic>(bottomUp);
    EXPECT_EQ(graphic->PixelFormat(), pf24bit);
    EXPECT_EQ(PixelsAsRGB(*graphic), second + first);
    EXPECT_EQ(PixelsAsRGB(*LoadWith<TRLAGraphic>(RLAFile({.Width = 2, .Bottom = 1, .Top = 0}, rows))), first + second);
}

TEST(RLAGraphic, BottomZeroTopFourHundredSeventyNineGivesFourHundredEightyRows)
{
    std::vector<TBytes> rows;
    for (int i = 0; i < 480; ++i)
        rows.push_back(Row({uint8_t(i)}, {uint8_t(i >> 8)}, {7}));
    const auto graphic = LoadWith<TRLAGraphic>(RLAFile({.Bottom = 0, .Top = 479}, rows));
    ASSERT_EQ(graphic->Height(), 480);
    const TBytes pixels = PixelsAsRGB(*graphic);
    EXPECT_EQ(TBytes(pixels.end() - 3, pixels.end()), (TBytes{0, 0, 7}));           // first stored
    EXPECT_EQ(TBytes(pixels.begin(), pixels.begin() + 3), (TBytes{223, 1, 7}));    // last stored: 479
}

// Channels of 16 bits show the high byte of each value, the first stored;
// runs repeat single bytes of the channel's row.
TEST(RLAGraphic, SixteenBitChannelsShowTheirHighBytes)
{
    TBytes runs;
    AppendBig16(runs, 2);
    runs = runs + TBytes{3, 0x80};  // four bytes 0x80: two values 0x8080
    const TBytes file = RLAFile({.Width = 2, .Bits = 16},
                                {Literal({0x12, 0x34, 0xAB, 0xCD}) + runs + Literal({0xFF, 0x00, 0x01, 0xFF})});
    EXPECT_EQ(PixelsAsRGB(*LoadWith<TRLAGraphic>(file)), (TBytes{0x12, 0x80, 0xFF, 0xAB, 0x80, 0x01}));
}

TEST(RLAGraphic, MatteIsLaidOverWhite)
{
    const TBytes file = RLAFile({.Width = 3, .MatteChannels = 1},
                                {Row({200, 200, 200}, {100, 100, 100}, {50, 50, 50}) + Literal({255, 128, 0})});
    const auto graphic = LoadWith<TRLAGraphic>(file);
    const TBytes expected = {200, 100, 50, 227, 177, 152, 255, 255, 255};  // c * a / 255 + 255 - a
    EXPECT_LE(LargestDifference(PixelsAsRGB(*graphic), expected), 1);
}

// The gamma text is read the same way in every locale; the correction maps
// level v to 255 * (v / 255) ^ (1 / (2.2 * 2.2)) for the screen's 2.2.
TEST(RLAGraphic, GammaTextOtherThanOneCorrectsTheLevels)
{
    const int corrected = int(std::lround(255 * std::pow(128 / 255.0, 1 / (2.2 * 2.2))));
    const std::pair<std::string, int> cases[] = {{"2.2", corrected}, {" 2.2 ", corrected}, {"1.0", 128},
                                                 {"2,2", 128},       {"gamma", 128},       {"", 128},
                                                 {"-2", 128}};
    for (const auto& [text, level] : cases) {
        const auto graphic = LoadWith<TRLAGraphic>(RLAFile({.Gamma = text}, {Row({128}, {128}, {128})}));
        EXPECT_EQ(PixelsAsRGB(*graphic), (TBytes{uint8_t(level), uint8_t(level), uint8_t(level)})) << text;
    }
}

TEST(RLAGraphic, DamagedRowsStayInTheirRowAndTurnWhite)
{
    // A literal packet longer than the row, and a run whose count crosses it.
    TBytes longLiteral;
    AppendBig16(longLiteral, 6);
    longLiteral = longLiteral + TBytes{0xFB, 1, 2, 3, 4, 5};
    TBytes longRun;
    AppendBig16(longRun, 2);
    longRun = longRun + TBytes{0x7F, 9};
    {
        TShownWarnings warnings;
        const auto graphic = LoadWith<TRLAGraphic>(RLAFile({.Width = 2}, {longLiteral + longRun + longRun}));
        EXPECT_EQ(PixelsAsRGB(*graphic), (TBytes{1, 9, 9, 2, 9, 9}));
        EXPECT_TRUE(warnings.Texts.empty());
    }
    // Stored rows: one whole, one whose offset lies beyond the file, one
    // whose blue channel holds a single value, one cut off.
    TBytes file = RLAFile({.Width = 2, .Bottom = 3, .Top = 0},
                          {Row({1, 1}, {2, 2}, {3, 3}), Row({4, 4}, {5, 5}, {6, 6}), Row({7, 7}, {8, 8}, {9}),
                           Row({10, 10}, {11, 11}, {12, 12})});
    PutBig16(file, 744, 0x7FFF);
    file.resize(file.size() - 4);
    TShownWarnings warnings;
    const TBytes pixels = PixelsAsRGB(*LoadWith<TRLAGraphic>(file));
    EXPECT_EQ(pixels, (TBytes{1, 2, 3, 1, 2, 3} + White + White + TBytes{7, 8, 9} + White + White + White));
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
}

TEST(RLAGraphic, BadFilesEndInClearMessages)
{
    const std::string invalid = "Cannot load image. Invalid or unexpected RLA image format.";
    const std::string colours = "Invalid color format in RLA file.";
    const TBytes pixel = Row({1}, {2}, {3});
    const std::pair<TBytes, std::string> cases[] = {
        // XYZ images load as nothing, which would convert to an empty file.
        {RLAFile({.Space = "xyz"}, {pixel}), invalid},
        {RLAFile({.Space = "yuv"}, {pixel}), invalid},
        {RLAFile({.Width = 0}, {pixel}), invalid},
        {RLAFile({.ColourChannels = 1}, {pixel}), colours},
        {RLAFile({.Bits = 32}, {pixel}), colours},
        {RLAFile({.Bits = 0}, {pixel}), colours},
        {TBytes(700, 0), "Stream read error: the file ends early, within its header"},
        {RLAFile({.Width = 30000, .Bottom = 0, .Top = 30000}, {pixel}),
         "Cannot load image. Its size of 30000 x 30001 pixels does not fit the RLA file."},
    };
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(LoadFailureWith<TRLAGraphic>(bytes), message);
}

TEST(RLAGraphic, ProbeLooksWithoutMoving)
{
    const TBytes pixel = Row({1}, {2}, {3});
    const std::pair<TBytes, bool> cases[] = {
        {RLAFile({}, {pixel}), true},
        {RLAFile({.Space = "RGB"}, {pixel}), true},
        {RLAFile({.Space = "xyz"}, {pixel}), true},
        {RLAFile({.Space = "yuv"}, {pixel}), false},
        {RLAFile({.Revision = 0xFFFD}, {pixel}), false},
        {Header({}), false},  // nothing after the header
    };
    for (const auto& [bytes, accepted] : cases) {
        TMemoryStream stream(bytes);
        EXPECT_EQ(TRLAGraphic::ProbeStream(stream), accepted);
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(RLAGraphic, ReportsProgressRowByRow)
{
    const TBytes pixel = Row({1}, {2}, {3});
    EXPECT_EQ(ProgressOfLoading<TRLAGraphic>(RLAFile({.Bottom = 0, .Top = 1}, {pixel, pixel})),
              (std::vector<std::string>{"0/0/0/0-1/Transfering...", "1/0/1/0-1/", "1/50/1/1-1/", "2/0/0/2-1/"}));
}

}  // namespace
