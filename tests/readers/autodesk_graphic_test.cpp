#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/format_registry.h"
#include "platform/streams.h"
#include "readers/autodesk_graphic.h"
#include "tests/readers/reader_test_support.h"
#include "tests/shown_warnings.h"
#include "tests/test_pictures.h"

namespace {

// Autodesk Animator cel layout: a 32-byte little-endian header (magic,
// width, height, position, bits per pixel, compression, image size), 256
// palette entries of three 6-bit levels, then the rows from the top.
struct THeaderFields {
    uint16_t Magic = 0x9119;
    uint16_t Width = 1;
    uint16_t Height = 1;
    uint8_t BitsPerPixel = 8;
    uint8_t Compression = 0;
};

TBytes Header(const THeaderFields& f)
{
    TBytes bytes;
    AppendLittle16(bytes, f.Magic);
    AppendLittle16(bytes, f.Width);
    AppendLittle16(bytes, f.Height);
    bytes.resize(10);
    bytes.push_back(f.BitsPerPixel);
    bytes.push_back(f.Compression);
    AppendLittle32(bytes, uint32_t{f.Width} * f.Height);
    bytes.resize(32);
    return bytes;
}

// Entry 1 is 63,32,0 and entry 2 is 0,0,63; the others black.
TBytes Palette()
{
    TBytes bytes(256 * 3, 0);
    bytes[3] = 63;
    bytes[4] = 32;
    bytes[8] = 63;
    return bytes;
}

const std::string Damaged = "The Autodesk file is cut short: the rows it does not hold are left white.";

TEST(AutodeskGraphic, PaletteIndicesInSixBitColours)
{
    const TBytes file = Header({.Width = 3, .Height = 2}) + Palette() + TBytes{1, 2, 0, 2, 1, 1};
    TMemoryStream stream(file);
    EXPECT_EQ(GlobalFormatList->ClassFromContent(stream), TAutodeskGraphic::StaticClass());
    TShownWarnings warnings;
    const auto graphic = LoadWith<TAutodeskGraphic>(file);
    EXPECT_TRUE(warnings.Texts.empty());
    EXPECT_EQ(graphic->PixelFormat(), pf8bit);
    EXPECT_EQ(graphic->Palette()[1], (TPaletteEntry{252, 128, 0, 0}));
    EXPECT_EQ(PixelsAsRGB(*graphic),
              (TBytes{252, 128, 0, 0, 0, 252, 0, 0, 0, 0, 0, 252, 252, 128, 0, 252, 128, 0}));
}

TEST(AutodeskGraphic, RowsTheFileDoesNotHoldAreWhite)
{
    // The second row lacks its last two pixels, the third is missing.
    TShownWarnings warnings;
    const auto graphic = LoadWith<TAutodeskGraphic>(Header({.Width = 3, .Height = 3}) + Palette() + TBytes{1, 1, 1, 2});
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
    const TBytes orange = {252, 128, 0}, blue = {0, 0, 252}, white = {255, 255, 255};
    EXPECT_EQ(PixelsAsRGB(*graphic), orange + orange + orange + blue + white + white + white + white + white);
}

TEST(AutodeskGraphic, BadFilesEndInClearMessages)
{
    const std::string invalid = "Cannot load image. Invalid or unexpected Autodesk image format.";
    const std::pair<TBytes, std::string> cases[] = {
        {Header({.Magic = 0x9118}) + Palette() + TBytes{0}, invalid},
        // Loaded by extension after the content test turned them down.
        {Header({.BitsPerPixel = 4}) + Palette() + TBytes{0}, invalid},
        {Header({.Compression = 1}) + Palette() + TBytes{0}, invalid},
        // Nothing to convert: the output would be an empty file.
        {Header({.Width = 0}) + Palette(), invalid},
        {Header({}) + TBytes(100, 0), "Stream read error: the file ends early, within its palette"},
        {Header({.Width = 60000, .Height = 60000}) + Palette() + TBytes(1000, 0),
         "Cannot load image. Its size of 60000 x 60000 pixels does not fit the Autodesk file."},
    };
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(LoadFailureWith<TAutodeskGraphic>(bytes), message);
}

TEST(AutodeskGraphic, ProbeLooksWithoutMoving)
{
    const std::pair<TBytes, bool> cases[] = {
        {Header({}) + TBytes{0}, true},
        {Header({}), false},  // nothing after the header
        {Header({.Magic = 0x1991}) + TBytes{0}, false},
        {Header({.BitsPerPixel = 4}) + TBytes{0}, false},
        {Header({.Compression = 1}) + TBytes{0}, false},
    };
    for (const auto& [bytes, accepted] : cases) {
        TMemoryStream stream(bytes);
        EXPECT_EQ(TAutodeskGraphic::ProbeStream(stream), accepted);
        EXPECT_EQ(stream.Position(), 0);
    }
}

// The area starts as wide as the picture before loading: empty.
TEST(AutodeskGraphic, ReportsProgressRowByRow)
{
    EXPECT_EQ(ProgressOfLoading<TAutodeskGraphic>(Header({.Width = 2, .Height = 2}) + Palette() + TBytes(4, 0)),
              (std::vector<std::string>{"0/0/0/0-0/Transfering...", "1/0/1/0-0/", "1/50/1/1-0/", "2/0/0/2-0/"}));
}

}  // namespace
