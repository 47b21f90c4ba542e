// Files of the PNG object read back by independent decoders: pngcheck checks
// the structure, ImageMagick gives back the pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "tests/test_files.h"
#include "tests/formats/writer_test_support.h"
#include "formats/png/png_object.h"

namespace {

// Each test builds a bitmap, saves it through TPNGObject into the fixture's temporary folder and
// lets external programs judge the file, so a mistake shared by the project's own writer and
// reader cannot hide. WriteAndDecode covers the opaque cases and returns raw RGB bytes to compare
// with the source bitmap. The transparency test saves its own file because it needs the alpha
// channel, which RGB output lacks.
class PNGDecoders : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so no test reaches RunTool
        // without both programs.
        if (!ToolAvailable("pngcheck") || !ToolAvailable("convert"))
            GTEST_SKIP() << "pngcheck or ImageMagick's convert is not installed";
    }

    // Writes the bitmap, checks the file with pngcheck and answers its pixels
    // as ImageMagick reads them.
    std::vector<uint8_t> WriteAndDecode(const TBitmap& bitmap, TInterlaceKind interlace, const TRowFilters& filters)
    {
        TPNGObject png;
        png.Assign(bitmap);
        png.InterlaceKind = interlace;
        png.RowFilters = filters;
        const std::string path = FFolder.File("image.png");
        png.SaveToFile(path);

        const TToolResult check = RunTool("pngcheck -v " + Quoted(path));
        const std::string report(check.Output.begin(), check.Output.end());
        // EXPECT, since the ASSERT macros return without a value and so do not compile in a
        // function that returns a vector.
        EXPECT_EQ(check.Status, 0) << report;
        EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;

        // The rgb: output is headerless, three bytes per pixel, so 37 x 23 pixels give 2553 bytes.
        const TToolResult pixels = RunTool("convert " + Quoted(path) + " -depth 8 rgb:-");
        EXPECT_EQ(pixels.Status, 0);
        return pixels.Output;
    }

    TTemporaryFolder FFolder;
};

const TRowFilters AllFilters = {rfNone, rfSub, rfUp, rfAverage, rfPaeth};

TEST_F(PNGDecoders, TruecolourPixelsComeBackExactly)
{
    // At 3 x 2, Adam7 passes 2, 3 and 5 hold no pixels and must add nothing to the image data.
    const struct {
        int Width, Height, Noise;
        TInterlaceKind Interlace;
        TRowFilters Filters;
    } cases[] = {
        {37, 23, 80, ikNone, {rfSub}},     {1, 1, 0, ikNone, {rfSub}},     {37, 23, 80, ikNone, AllFilters},
        {37, 23, 8, ikNone, {rfPaeth}},    {37, 23, 8, ikNone, {rfUp, rfAverage}},
        {37, 23, 80, ikAdam7, {rfSub}},    {3, 2, 80, ikAdam7, AllFilters}, {200, 150, 255, ikNone, {rfSub}},
    };
    for (const auto& c : cases) {
        const auto bitmap = NoisyBitmap(c.Width, c.Height, c.Noise);
        EXPECT_EQ(WriteAndDecode(*bitmap, c.Interlace, c.Filters), BitmapAsRGB(*bitmap))
            << c.Width << " x " << c.Height << ", interlace " << int(c.Interlace) << ", " << c.Filters.size()
            << " filters";
    }
}

TEST_F(PNGDecoders, PaletteImagesKeepTheirColours)
{
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit})
        for (TInterlaceKind interlace : {ikNone, ikAdam7}) {
            const auto bitmap = NoisyBitmap(21, 13, 60);
            bitmap->SetPixelFormat(format);
            // The expected pixels are taken after SetPixelFormat, so colours lost in the reduction
            // do not count as differences.
            EXPECT_EQ(WriteAndDecode(*bitmap, interlace, AllFilters), BitmapAsRGB(*bitmap))
                << "format " << format << ", interlace " << int(interlace);
        }
}

TEST_F(PNGDecoders, TransparentColourIsMarked)
{
    const auto bitmap = FilledBitmap(4, 4, 10, 20, 30);
    bitmap->ScanLine(0)[0] = 99;  // one pixel of another colour, top left
    bitmap->SetTransparent(true);
    bitmap->SetTransparentMode(tmFixed);
    bitmap->SetTransparentColor(RGBColor(10, 20, 30));
    TPNGObject png;
    png.Assign(*bitmap);
    const std::string path = FFolder.File("transparent.png");
    png.SaveToFile(path);

    const TToolResult alpha = RunTool("convert " + Quoted(path) + " -alpha extract -depth 8 gray:-");
    // One alpha byte per pixel, 4 x 4: 0 where the key colour matched, 255 for the changed pixel
    // at index 0.
    std::vector<uint8_t> expected(16, 0);
    expected[0] = 255;
    EXPECT_EQ(alpha.Output, expected);
}

}  // namespace
