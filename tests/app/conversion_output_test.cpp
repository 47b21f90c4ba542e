// What each target format shows after a conversion, read back by programs
// other than ours: every output must show the source as it looks over white,
// at its own size and reduced.
//
// Fixtures (tests/data/job), made with ImageMagick:
//   convert -size 48x48 xc:'#C03020' -fill '#20A040' -draw 'rectangle 24,0 47,47' BMP3:opaque.bmp
//   convert -size 48x48 xc:none -fill '#3060C0' -draw 'rectangle 24,0 47,47' \
//           -define icon:auto-resize=48 half_transparent.ico
//   convert -size 48x48 xc:none -fill '#3060C0' -draw 'rectangle 24,0 47,47' half_transparent.gif
// The expected pixels are ImageMagick's reading of each fixture flattened
// onto white.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/conversion_job.h"
#include "tests/test_files.h"
#include "tests/formats/writer_test_support.h"

namespace {

struct TRGBImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;  // red, green, blue, row by row from the top

    const uint8_t* At(int x, int y) const { return &Pixels[3 * (static_cast<size_t>(y) * Width + x)]; }
};

TRGBImage ReadWithTool(const std::string& command)
{
    const TToolResult result = RunTool(command);
    if (result.Status != 0)
        return {};
    const TPortableMap map = ParsePortableMap(result.Output);
    return {map.Width, map.Height, PortableMapAsRGB(map)};
}

TRGBImage SourceOverWhite(const std::string& fixture)
{
    return ReadWithTool("convert " + Quoted(fixture) + " -background white -flatten -depth 8 ppm:-");
}

// gif2rgb writes bare RGB bytes; the size comes from the picture we expect.
TRGBImage ReadGif(const std::string& path, int width, int height)
{
    const TToolResult result = RunTool("gif2rgb -1 " + Quoted(path));
    if (result.Status != 0 || result.Output.size() != static_cast<size_t>(3 * width * height))
        return {};
    return {width, height, result.Output};
}

struct TTargetCase {
    TTargetFormat Format;
    const char* Extension;
    const char* Tool;
    // How far a compared pixel may be from its source, and how far around
    // it the source must be one colour for the comparison to be fair.
    int Tolerance;
    int FlatRadius;
};

const TTargetCase Targets[] = {
    {TTargetFormat::Bitmap, ".bmp", "convert", 0, 0},
    {TTargetFormat::Gif, ".gif", "gif2rgb", 0, 0},
    {TTargetFormat::Jpeg, ".jpg", "djpeg", 8, 3},
    {TTargetFormat::Png, ".png", "convert", 0, 0},
};

TRGBImage ReadOutput(const TTargetCase& target, const std::string& path, int width, int height)
{
    if (target.Format == TTargetFormat::Gif)
        return ReadGif(path, width, height);
    if (target.Format == TTargetFormat::Jpeg)
        return ReadWithTool("djpeg -pnm " + Quoted(path));
    return ReadWithTool("convert " + Quoted(path) + " -depth 8 ppm:-");
}

// GIF output holds the colours of the 6 x 6 x 6 web cube, each channel in
// the band of the browsers' lookup: (value + 3) div 51 steps of 51.
uint8_t OnWebCube(uint8_t value)
{
    return static_cast<uint8_t>((value + 3) / 51 * 51);
}

// The source's colour around (X, Y) when the whole square of the radius has
// it and lies inside the picture; nothing otherwise.
const uint8_t* FlatColourAround(const TRGBImage& source, int x, int y, int radius)
{
    if (x - radius < 0 || y - radius < 0 || x + radius >= source.Width || y + radius >= source.Height)
        return nullptr;
    const uint8_t* centre = source.At(x, y);
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (!std::equal(centre, centre + 3, source.At(x + dx, y + dy)))
                return nullptr;
    return centre;
}

struct TComparison {
    int Compared = 0;
    int ComparedWhite = 0;
};

// Each output pixel against the source pixel it stands for, where the
// source is one colour far enough around it.
TComparison CompareWithSource(const TRGBImage& output, const TRGBImage& source, const TTargetCase& target,
                              int radius)
{
    TComparison comparison;
    const int scale = source.Width / output.Width;
    for (int y = 0; y < output.Height; ++y)
        for (int x = 0; x < output.Width; ++x) {
            const uint8_t* expected = FlatColourAround(source, x * scale, y * scale, radius);
            if (expected == nullptr)
                continue;
            for (int c = 0; c < 3; ++c) {
                const int want = target.Format == TTargetFormat::Gif ? OnWebCube(expected[c]) : expected[c];
                EXPECT_NEAR(output.At(x, y)[c], want, target.Tolerance) << "pixel " << x << "," << y;
            }
            ++comparison.Compared;
            comparison.ComparedWhite += expected[0] == 255 && expected[1] == 255 && expected[2] == 255;
        }
    return comparison;
}

struct TSizeCase {
    const char* Name;
    bool Reduced;
};

TEST(ConversionOutput, EveryFormatShowsTheSourceOverWhiteAtEverySize)
{
    for (const char* tool : {"convert", "djpeg", "gif2rgb"})
        if (!ToolAvailable(tool))
            GTEST_SKIP() << tool << " is not installed";
    const std::string data = std::string(ZV_TEST_DATA) + "/job/";
    for (const char* fixture : {"opaque.bmp", "half_transparent.ico", "half_transparent.gif"}) {
        const TRGBImage source = SourceOverWhite(data + fixture);
        ASSERT_EQ(source.Width, 48) << fixture;
        const bool transparent = std::string(fixture).starts_with("half_transparent");
        for (const TTargetCase& target : Targets)
            for (const TSizeCase size : {TSizeCase{"own size", false}, TSizeCase{"reduced by half", true}}) {
                SCOPED_TRACE(std::string(fixture) + " to " + target.Extension + ", " + size.Name);
                TTemporaryFolder folder;
                const std::string copy = folder.File(fixture);
                WriteWholeFile(copy, ReadWholeFile(data + fixture));
                TConversionOptions options{.Format = target.Format};
                if (size.Reduced)
                    options = {.Format = target.Format, .ChangeResolution = true, .UseCustomOptions = true,
                               .ReducePercent = 50};
                const std::string output = ConvertFile(copy, options).OutputPath;

                const int side = size.Reduced ? 24 : 48;
                const TRGBImage read = ReadOutput(target, output, side, side);
                ASSERT_EQ(read.Width, side);
                ASSERT_EQ(read.Height, side);
                // A reduced pixel mixes the source within the kernel's reach,
                // three pixels either way at half the size.
                const int radius = size.Reduced ? std::max(target.FlatRadius, 8) : target.FlatRadius;
                const TComparison comparison = CompareWithSource(read, source, target, radius);
                EXPECT_GE(comparison.Compared, size.Reduced ? 4 : 100);
                if (transparent) {
                    EXPECT_GT(comparison.ComparedWhite, 0);
                }
            }
    }
}

}  // namespace
