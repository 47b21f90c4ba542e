// Transparency kept in the outputs that hold it, read back by programs other
// than ours: PNG and GIF with --keep-transparency, WebP and AVIF always.
//
// Fixtures (tests/data/job): the GIF and icon of conversion_output_test, and
//   convert -size 48x48 xc:none -fill '#3060C0' -draw 'rectangle 24,0 47,47' \
//           -fill '#C0302080' -draw 'rectangle 0,24 23,47' PNG32:half_transparent.png
//   cwebp -lossless -exact half_transparent.png -o half_transparent.webp
//   convert half_transparent.png PNG8:half_transparent_palette.png
//   convert half_transparent.png -colorspace Gray -type GrayscaleAlpha PNG:half_transparent_gray.png
//   convert -size 48x48 xc:'#3060C0' -fill '#C03020' -draw 'rectangle 0,24 23,47' \
//           -fill '#00FF00' -draw 'rectangle 0,0 23,23' -transparent '#00FF00' PNG24:half_transparent_key.png
// The expected pixels and coverage are ImageMagick's reading of each fixture.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "app/conversion_job.h"
#include "platform/alpha_blend.h"
#include "tests/formats/writer_test_support.h"
#include "tests/test_files.h"

namespace {

struct TRGBAImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;  // red, green, blue, alpha, row by row from the top

    const uint8_t* At(int x, int y) const { return &Pixels[4 * (static_cast<size_t>(y) * Width + x)]; }
};

// ImageMagick's reading of a picture file as RGBA bytes of the size given.
TRGBAImage ReadRGBA(const std::string& path, int width, int height)
{
    const TToolResult result = RunTool("convert " + Quoted(path) + " -depth 8 rgba:-");
    if (result.Status != 0 || result.Output.size() != 4 * static_cast<size_t>(width * height))
        return {};
    return {width, height, result.Output};
}

struct TKeepingTarget {
    TTargetFormat Format;
    bool NeedsOption;  // PNG and GIF keep transparency only when asked
    // The independent decoder's command, writing %2 from %1; none where
    // ImageMagick reads the output itself.
    const char* Decoder;
    int ColourTolerance;
    int AlphaTolerance;
    // GIF: a pixel is covered or not, and its colour one of the web cube's.
    bool CubeColours = false;
};

// What the target should hold for a source pixel: GIF covers the pixels at
// least half covered, with their colour over white on the cube (each
// channel in the band (value + 3) div 51 of the browsers' lookup).
std::array<int, 4> Expected(const TKeepingTarget& target, const uint8_t* source)
{
    if (!target.CubeColours)
        return {source[0], source[1], source[2], source[3]};
    std::array<int, 4> pixel = {0, 0, 0, source[3] >= 128 ? 255 : 0};
    for (int c = 0; c < 3; ++c)
        pixel[c] = (Blend(source[c], 255, source[3]) + 3) / 51 * 51;
    return pixel;
}

const TKeepingTarget Targets[] = {
    {TTargetFormat::Png, true, nullptr, 1, 0},
    // One colour of the 216 of the cube; half coverage is a covered pixel.
    {TTargetFormat::Gif, true, nullptr, 0, 0, true},
    // libwebp keeps alpha without loss; the colours are lossy at quality 90.
    {TTargetFormat::WebP, false, "dwebp -quiet -pam %s -o %s", 12, 0},
    {TTargetFormat::Avif, false, "heif-convert %s %s >/dev/null", 16, 12},
};

// The output as its independent decoder reads it.
TRGBAImage DecodedOutput(const TKeepingTarget& target, const std::string& output, const TTemporaryFolder& folder,
                         int side)
{
    if (!target.Decoder)
        return ReadRGBA(output, side, side);
    const std::string decoded = folder.File(target.Format == TTargetFormat::WebP ? "decoded.pam" : "decoded.png");
    char command[2048];
    std::snprintf(command, sizeof command, target.Decoder, Quoted(output).c_str(), Quoted(decoded).c_str());
    if (RunTool(command).Status != 0)
        return {};
    return ReadRGBA(decoded, side, side);
}

// A source pixel and its neighbours within Radius all alike, so that a
// lossy or reduced output pixel there has one right answer.
const uint8_t* FlatAround(const TRGBAImage& image, int x, int y, int radius)
{
    if (x - radius < 0 || y - radius < 0 || x + radius >= image.Width || y + radius >= image.Height)
        return nullptr;
    const uint8_t* centre = image.At(x, y);
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const uint8_t* other = image.At(x + dx, y + dy);
            // Colours under no coverage do not count.
            const bool same = centre[3] == 0 ? other[3] == 0 : std::equal(centre, centre + 4, other);
            if (!same)
                return nullptr;
        }
    return centre;
}

TEST(KeptTransparency, OutputsHoldTheSourcesCoverageAtEverySize)
{
    for (const char* tool : {"convert", "dwebp", "heif-convert"})
        if (!ToolAvailable(tool))
            GTEST_SKIP() << tool << " is not installed";
    const std::string data = std::string(ZV_TEST_DATA) + "/job/";
    for (const char* fixture : {"half_transparent.png", "half_transparent_palette.png", "half_transparent_gray.png",
                                "half_transparent_key.png", "half_transparent.webp", "half_transparent.gif",
                                "half_transparent.ico"}) {
        const TRGBAImage source = ReadRGBA(data + fixture, 48, 48);
        ASSERT_EQ(source.Width, 48) << fixture;
        for (const TKeepingTarget& target : Targets)
            for (const bool reduced : {false, true}) {
                SCOPED_TRACE(std::string(fixture) + " to " + TargetFormatInfo(target.Format).Name +
                             (reduced ? ", reduced by half" : ", own size"));
                TTemporaryFolder folder;
                const std::string copy = folder.File(fixture);
                WriteWholeFile(copy, ReadWholeFile(data + fixture));
                TConversionOptions options{.Format = target.Format, .ChangeResolution = reduced,
                                           .UseCustomOptions = true, .ReducePercent = 50};
                options.KeepTransparency = target.NeedsOption;
                const TConversionResult result = ConvertFile(copy, options);
                EXPECT_TRUE(result.Notes.empty()) << result.Notes.front();

                const int side = reduced ? 24 : 48;
                const TRGBAImage read = DecodedOutput(target, result.OutputPath, folder, side);
                ASSERT_EQ(read.Width, side);
                // A reduced pixel mixes the source within the kernel's reach.
                const int radius = reduced ? 8 : target.ColourTolerance > 0 ? 2 : 0;
                int compared = 0, transparent = 0;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        const uint8_t* flat = FlatAround(source, x * 48 / side, y * 48 / side, radius);
                        if (!flat)
                            continue;
                        const std::array<int, 4> expected = Expected(target, flat);
                        const uint8_t* got = read.At(x, y);
                        EXPECT_NEAR(got[3], expected[3], target.AlphaTolerance) << x << "," << y;
                        if (expected[3] == 0) {
                            ++transparent;
                            continue;
                        }
                        for (int c = 0; c < 3; ++c)
                            EXPECT_NEAR(got[c], expected[c], target.ColourTolerance) << x << "," << y;
                        ++compared;
                    }
                EXPECT_GT(compared, 0);
                EXPECT_GT(transparent, 0);
            }
    }
}

TEST(KeptTransparency, WithoutTheOptionPngIsLaidOverWhiteAndSaysSo)
{
    TTemporaryFolder folder;
    const std::string copy = folder.File("half_transparent.png");
    WriteWholeFile(copy, ReadWholeFile(std::string(ZV_TEST_DATA) + "/job/half_transparent.png"));
    const TConversionResult result = ConvertFile(copy, {.Format = TTargetFormat::Png});
    EXPECT_EQ(result.Notes, std::vector<std::string>{"transparency laid over white"});
    const TRGBAImage read = ReadRGBA(result.OutputPath, 48, 48);
    ASSERT_EQ(read.Width, 48);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(read.At(0, 0)[c], 255);  // transparent became white
}

}  // namespace
