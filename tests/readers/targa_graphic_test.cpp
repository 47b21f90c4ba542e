#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/conversion_job.h"
#include "app/picture_loading.h"
#include "imaging/format_registry.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "readers/targa_graphic.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"
#include "tests/readers/reader_test_support.h"

namespace {

const std::string Folder = std::string(ZV_TEST_DATA) + "/tga/";
const std::string Damaged =
    "The TGA file is damaged or cut short: the parts of the image it does not hold are left white.";

struct THeaderFields {
    uint8_t MapType = 0;
    uint8_t ImageType = 2;
    uint16_t MapFirst = 0;
    uint16_t MapLength = 0;
    uint8_t MapBits = 24;
    uint16_t Width = 1;
    uint16_t Height = 1;
    uint8_t Depth = 24;
    uint8_t Descriptor = 0;
};

TBytes Header(const THeaderFields& f)
{
    return {0,
            f.MapType,
            f.ImageType,
            uint8_t(f.MapFirst),
            uint8_t(f.MapFirst >> 8),
            uint8_t(f.MapLength),
            uint8_t(f.MapLength >> 8),
            f.MapBits,
            0,
            0,
            0,
            0,
            uint8_t(f.Width),
            uint8_t(f.Width >> 8),
            uint8_t(f.Height),
            uint8_t(f.Height >> 8),
            f.Depth,
            f.Descriptor};
}

bool ProbedAsTarga(const TBytes& bytes)
{
    TMemoryStream stream(bytes);
    stream.SetPosition(0);
    const bool accepted = TTargaGraphic::ProbeStream(stream);
    EXPECT_EQ(stream.Position(), 0);
    return accepted;
}

// The fixtures are written by tests/data/tga/make_fixtures.sh with
// ImageMagick, GraphicsMagick, netpbm and Pillow in every layout they write;
// each .rgb file beside them holds what ImageMagick shows, upright and over
// white (Pillow shows the same, up to rounding of the alpha blend), but for
// Pillow's gray-and-alpha files, which ImageMagick reads as 5-bit levels:
// there Pillow's reading, laid over white, is the reference.
//   /usr/bin/convert NAME.tga -auto-orient -background white -flatten -depth 8 rgb:NAME.rgb
TEST(TargaGraphic, ReadsWhatOtherProgramsWrite)
{
    int checked = 0;
    for (const std::string& name : FolderEntries(Folder)) {
        if (!name.ends_with(".tga"))
            continue;
        SCOPED_TRACE(name);
        const std::string path = Folder + name;
        const TBytes file = ReadWholeFile(path);
        // Files without a colour map entry size are left to their extension.
        const bool detectable = file[7] != 0;
        EXPECT_EQ(GlobalFormatList->ClassFromContent(path), detectable ? TTargaGraphic::StaticClass() : nullptr);
        const std::unique_ptr<TPicture> picture = LoadPicture(path);
        ASSERT_EQ(picture->Graphic()->ClassType(), TTargaGraphic::StaticClass());
        const TBytes pixels = PixelsAsRGB(static_cast<const TBitmap&>(*picture->Graphic()));
        const TBytes expected = ReadWholeFile(Folder + name.substr(0, name.size() - 4) + ".rgb");
        ASSERT_EQ(pixels.size(), expected.size());
        // Blending alpha over white, and widening 5-bit levels, may round the
        // other way.
        const bool rounded = name.find("rgba") != std::string::npos || name.find("rgb16") != std::string::npos;
        EXPECT_LE(LargestDifference(pixels, expected), rounded ? 1 : 0);
        ++checked;
    }
    EXPECT_EQ(checked, 39);
}

TEST(TargaGraphic, StoresRowsInTheBitmapsOwnFormats)
{
    struct Case {
        uint8_t ImageType, Depth;
        TPixelFormat Format;
    };
    const Case cases[] = {{3, 8, pf8bit}, {1, 8, pf8bit}, {2, 15, pf15bit}, {2, 16, pf15bit}, {2, 24, pf24bit},
                          {2, 32, pf32bit}};
    for (const Case& c : cases) {
        const auto graphic = LoadWith<TTargaGraphic>(Header({.ImageType = c.ImageType, .Depth = c.Depth}) + TBytes(4, 0x7F));
        EXPECT_EQ(graphic->PixelFormat(), c.Format) << int(c.Depth);
    }
    // Opaque 32-bit pixels keep their colour and alpha.
    const auto opaque = LoadWith<TTargaGraphic>(Header({.Depth = 32}) + TBytes{1, 2, 3, 255});
    EXPECT_EQ(TBytes(opaque->ScanLine(0), opaque->ScanLine(0) + 4), (TBytes{1, 2, 3, 255}));
}

TEST(TargaGraphic, RowsRunAsTheDescriptorSays)
{
    const TBytes rows = {10, 20, 30};
    for (const uint8_t descriptor : {uint8_t{0x00}, uint8_t{0x20}}) {
        const auto graphic = LoadWith<TTargaGraphic>(Header({.ImageType = 3, .Height = 3, .Depth = 8, .Descriptor = descriptor}) +
                                       rows);
        const bool topDown = descriptor != 0;
        EXPECT_EQ(graphic->ScanLine(0)[0], topDown ? 10 : 30);
        EXPECT_EQ(graphic->ScanLine(2)[0], topDown ? 30 : 10);
    }
}

// Transparent pixels come out white, in the bitmap as loaded and in a
// reduced copy: the bitmap holds no transparency a later stage could miss.
TEST(TargaGraphic, TransparentPixelsComeOutWhiteAtEverySize)
{
    TBytes file = Header({.Width = 8, .Height = 8, .Depth = 32}) + TBytes(8 * 8 * 4, 0);
    TTemporaryFolder folder;
    const std::string source = folder.File("clear.tga");
    WriteWholeFile(source, file);

    for (const bool reduce : {false, true}) {
        TConversionOptions options{.Format = TTargetFormat::Bitmap, .ChangeResolution = reduce,
                                   .UseCustomOptions = reduce, .Reduce = true, .ReducePercent = 50};
        const TConversionResult result = ConvertFile(source, options);
        const TBytes pixels = BitmapFileAsRGB(result.OutputPath);
        EXPECT_EQ(pixels.size(), reduce ? 4u * 4 * 3 : 8u * 8 * 3);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == 255; })) << reduce;
    }
}

// Layouts no tool at hand writes, built from the published layout; the
// expected pixels are what ImageMagick shows of the same bytes:
//   /usr/bin/convert NAME.tga -auto-orient -background white -flatten -depth 8 rgb:-
TEST(TargaGraphic, ReadsLayoutsBuiltFromTheFormatsDescription)
{
    const struct {
        const char* What;
        TBytes File;
        TBytes Expected;
    } cases[] = {
        {"a packet runs on across row ends",
         Header({.ImageType = 11, .Width = 2, .Height = 3, .Depth = 8, .Descriptor = 0x20}) +
             TBytes{0x82, 10, 0x01, 20, 30, 0x00, 40},
         {10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40}},
        {"rows stored right to left, raw",
         Header({.Width = 3, .Depth = 24, .Descriptor = 0x10}) + TBytes{255, 0, 0, 0, 255, 0, 0, 0, 255},
         {255, 0, 0, 0, 255, 0, 0, 0, 255}},
        {"rows stored right to left, a packet across the row end",
         Header({.ImageType = 10, .Width = 3, .Height = 2, .Depth = 24, .Descriptor = 0x30}) +
             TBytes{0x81, 255, 0, 0, 0x03, 0, 255, 0, 0, 0, 255, 9, 9, 9, 7, 7, 7},
         {0, 255, 0, 0, 0, 255, 0, 0, 255, 7, 7, 7, 9, 9, 9, 255, 0, 0}},
        {"a 16-bit pixel whose alpha bit is clear is white",
         Header({.ImageType = 10, .Width = 3, .Depth = 16, .Descriptor = 0x21}) +
             TBytes{0x81, 0x00, 0xFC, 0x00, 0xE0, 0x03},
         {255, 0, 0, 255, 0, 0, 255, 255, 255}},
        {"without an attribute bit the top bit is no alpha",
         Header({.Width = 2, .Depth = 16, .Descriptor = 0x20}) + TBytes{0x00, 0xFC, 0xE0, 0x03},
         {255, 0, 0, 0, 255, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TShownWarnings warnings;
        const auto graphic = LoadWith<TTargaGraphic>(c.File);
        EXPECT_EQ(PixelsAsRGB(*graphic), c.Expected);
        EXPECT_TRUE(warnings.Texts.empty());
    }
}

// A file cut short leaves white what it does not reach: on the left of a
// row stored right to left.
TEST(TargaGraphic, CutShortRowsStoredRightToLeftAreWhiteOnTheLeft)
{
    TShownWarnings warnings;
    const auto graphic = LoadWith<TTargaGraphic>(
        Header({.ImageType = 11, .Width = 3, .Height = 2, .Depth = 8, .Descriptor = 0x30}) + TBytes{0x83, 50});
    EXPECT_EQ(PixelsAsRGB(*graphic), (TBytes{50, 50, 50, 50, 50, 50, 50, 50, 50,  //
                                            255, 255, 255, 255, 255, 255, 50, 50, 50}));
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
}

TEST(TargaGraphic, ColourMapsStartAtEntryZeroWhateverTheirFirstIndex)
{
    // Two 24-bit entries (blue, green, red): red and blue, said to start at 2.
    const TBytes map = {0, 0, 255, 255, 0, 0};
    const auto graphic = LoadWith<TTargaGraphic>(
        Header({.MapType = 1, .ImageType = 1, .MapFirst = 2, .MapLength = 2, .Width = 2, .Depth = 8}) + map +
        TBytes{0, 1});
    EXPECT_EQ(PixelsAsRGB(*graphic), (TBytes{255, 0, 0, 0, 0, 255}));
}

// 5-bit levels of 16-bit entries fill the top of their byte only: 31 gives
// 248, where the pixels of 15- and 16-bit images reach 255.
TEST(TargaGraphic, SixteenBitColourMapEntriesKeepTheirLowBitsClear)
{
    const TBytes map = {0x1F, 0x7C, 0xE0, 0x03};  // magenta, green
    const auto graphic = LoadWith<TTargaGraphic>(
        Header({.MapType = 1, .ImageType = 1, .MapLength = 2, .MapBits = 16, .Width = 2, .Depth = 8}) + map +
        TBytes{0, 1});
    EXPECT_EQ(PixelsAsRGB(*graphic), (TBytes{248, 0, 248, 0, 248, 0}));
}

TEST(TargaGraphic, CutShortPackedDataLeavesTheRestWhiteAndWarns)
{
    const std::string name = "pil_rgb24_rle_topdown";
    const TBytes whole = ReadWholeFile(Folder + name + ".tga");
    const TBytes expected = ReadWholeFile(Folder + name + ".rgb");
    // Each row of seven colours is one literal packet of 22 bytes; the cut
    // leaves the header, row 0 and the first 2 pixels of row 1.
    const size_t cut = 18 + 22 + 1 + 2 * 3;
    TShownWarnings warnings;
    const auto graphic = LoadWith<TTargaGraphic>(TBytes(whole.begin(), whole.begin() + cut));
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
    const TBytes pixels = PixelsAsRGB(*graphic);
    const size_t kept = (7 + 2) * 3;
    EXPECT_EQ(TBytes(pixels.begin(), pixels.begin() + kept), TBytes(expected.begin(), expected.begin() + kept));
    EXPECT_TRUE(std::all_of(pixels.begin() + kept, pixels.end(), [](uint8_t b) { return b == 255; }));

    TShownWarnings none;
    LoadWith<TTargaGraphic>(whole);
    EXPECT_TRUE(none.Texts.empty());
}

// White is not in the palette, so the picture becomes true colour to show
// the missing row white.
TEST(TargaGraphic, CutShortColourMappedImagesWithoutWhiteBecomeTrueColour)
{
    const TBytes map = {0, 0, 255, 255, 0, 0};  // red, blue
    const TBytes packets = {0x81, 1};           // row 0: twice blue; row 1 is missing
    TShownWarnings warnings;
    const auto graphic = LoadWith<TTargaGraphic>(Header({.MapType = 1, .ImageType = 9, .MapLength = 2, .Width = 2, .Height = 2,
                                           .Depth = 8, .Descriptor = 0x20}) +
                                   map + packets);
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
    EXPECT_EQ(graphic->PixelFormat(), pf24bit);
    EXPECT_EQ(PixelsAsRGB(*graphic), (TBytes{0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 255}));
}

TEST(TargaGraphic, BadFilesEndInClearMessages)
{
    struct Case {
        TBytes Bytes;
        std::string Message;
    };
    const Case cases[] = {
        {Header({.Depth = 12}) + TBytes(8, 0), "Sample count per pixel does not correspond to the given color scheme."},
        {Header({.Width = 2, .Height = 2}) + TBytes(11, 0),
         "Cannot load image. Its size of 2 x 2 pixels does not fit the TGA file."},
        {Header({.ImageType = 10, .Width = 40000, .Height = 40000}) + TBytes{0xFF, 1, 2, 3},
         "Cannot load image. Its size of 40000 x 40000 pixels does not fit the TGA file."},
        {Header({.ImageType = 10, .Width = 60000, .Height = 60000}) + TBytes{0xFF, 1, 2, 3},
         "Cannot load image. Run-length TGA images of 60000 x 60000 pixels (more than 2147483647) are not "
         "supported."},
        {Header({.MapType = 1, .ImageType = 1, .MapLength = 4, .Depth = 8}) + TBytes(5, 0), "Stream read error: the file ends early, within its colour map"},
        {Header({.ImageType = 0, .Width = 30000, .Height = 30000}) + TBytes(4, 0),
         "Cannot load image. Its size of 30000 x 30000 pixels does not fit the TGA file."},
        {TBytes(10, 0), "Stream read error: the file ends early, within its header"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadFailureWith<TTargaGraphic>(c.Bytes), c.Message);
}

TEST(TargaGraphic, ProbeLooksWithoutMoving)
{
    struct Case {
        TBytes Bytes;
        bool Accepted;
    };
    const Case cases[] = {
        {Header({}) + TBytes{1, 2, 3}, true},
        {Header({.ImageType = 9, .Depth = 8}) + TBytes{0, 1}, true},
        {Header({.ImageType = 11, .MapBits = 15, .Depth = 16}) + TBytes{0, 1, 2}, true},
        {Header({}), false},  // 18 bytes only
        {Header({.MapBits = 0}) + TBytes{1, 2, 3}, false},
        {Header({.ImageType = 4}) + TBytes{1, 2, 3}, false},
        {Header({.ImageType = 12}) + TBytes{1, 2, 3}, false},
        {Header({.MapType = 2}) + TBytes{1, 2, 3}, false},
        {Header({.Depth = 12}) + TBytes{1, 2, 3}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProbedAsTarga(c.Bytes), c.Accepted) << int(c.Bytes[2]) << " " << int(c.Bytes[7]);
}

TEST(TargaGraphic, ReportsProgressRowByRow)
{
    const TBytes gray = Header({.ImageType = 3, .Width = 2, .Height = 4, .Depth = 8}) + TBytes(8, 0);
    EXPECT_EQ(ProgressOfLoading<TTargaGraphic>(gray),
              (std::vector<std::string>{"0/0/0/0-2/Preparing...", "2/0/0/0-2/", "0/0/0/0-2/Transfering...",
                                        "1/0/1/0-2/", "1/25/1/1-2/", "1/50/1/2-2/", "1/75/1/3-2/", "2/0/0/4-2/"}));
}

}  // namespace
