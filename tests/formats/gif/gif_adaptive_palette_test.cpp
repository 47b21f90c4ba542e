// The adaptive colour reduction: a palette chosen for each picture, mapped
// with Floyd-Steinberg dithering. The outputs are read back by giflib's
// gif2rgb; the quality reference is ImageMagick's own `-colors 256`.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/output_writers.h"
#include "platform/bitmap.h"
#include "tests/formats/writer_test_support.h"
#include "tests/test_files.h"

namespace {

// gif2rgb writes bare red, green, blue bytes.
std::vector<uint8_t> ReadWithGif2rgb(const std::string& path)
{
    // A non-zero exit status gives back an empty vector instead of failing here, so the mismatch
    // shows up in the comparison the caller makes.
    const TToolResult result = RunTool("gif2rgb -1 " + Quoted(path));
    return result.Status == 0 ? result.Output : std::vector<uint8_t>{};
}

// Ten times the log of 255 squared over the mean squared error, taken over all channel bytes
// alike. With each byte off by 5 the mean is 25, and 65025 / 25 = 2601 gives about 34.2 dB. Equal
// inputs divide by zero and give infinity. The loop runs over a alone, so b must be at least as
// long.
double PSNR(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i)
        squares += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return 10 * std::log10(255.0 * 255.0 * a.size() / squares);
}

std::vector<uint8_t> WrittenAndReadBack(const TBitmap& bitmap, const TEncoderSettings& settings,
                                        const TTemporaryFolder& folder, const std::string& name)
{
    // The tests write one bitmap twice with different settings, so WriteOutput gets a copy of its
    // own and the const source stays as it was for the next write.
    TBitmap copy;
    copy.Assign(bitmap);
    WriteOutput(copy, TTargetFormat::Gif, folder.File(name), settings);
    return ReadWithGif2rgb(folder.File(name));
}

TEST(GIFAdaptivePalette, APictureOfFewColoursKeepsThemExactly)
{
    if (!ToolAvailable("gif2rgb"))
        GTEST_SKIP() << "gif2rgb is not installed";
    // 200 colours, none of them on the web cube.
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 40 * 30; ++i) {
        // 7 and 200 have no common factor, so each run of 200 pixels meets all 200 values once,
        // and the 1200 pixels hold each colour six times.
        const int colour = (i * 7) % 200;
        // For colour 0 to 199 red runs from 13 to 212, green from 250 down to 51 and blue from 97
        // to 163. Nothing wraps in a byte, and red alone keeps the colours distinct.
        rgb.insert(rgb.end(), {uint8_t(13 + colour), uint8_t(250 - colour), uint8_t(97 + colour / 3)});
    }
    const auto bitmap = BitmapFromRGB(40, 30, rgb);
    TTemporaryFolder folder;
    EXPECT_EQ(WrittenAndReadBack(*bitmap, {.AdaptiveGifPalette = true}, folder, "few.gif"), rgb);
    // The cube cannot hold them.
    EXPECT_NE(WrittenAndReadBack(*bitmap, {}, folder, "cube.gif"), rgb);
}

TEST(GIFAdaptivePalette, PhotosComeOutAtLeastAsCloseAsImageMagicksReduction)
{
    // gif2rgb reads all the GIFs back, ImageMagick's included, so both tools are needed.
    for (const char* tool : {"gif2rgb", "convert"})
        if (!ToolAvailable(tool))
            GTEST_SKIP() << tool << " is not installed";
    TTemporaryFolder folder;
    // A photo-like picture, made by ImageMagick as the benchmark's photos are.
    ASSERT_EQ(RunTool("convert -size 64x48 -seed 5 plasma: -resize 256x192! -attenuate 0.3 +noise Gaussian -depth 8 " +
                      Quoted(folder.File("photo.ppm")))
                  .Status,
              0);
    // These pixels are the reference for all three figures below, and ImageMagick reduces the same
    // file, so both sides start from equal bytes.
    const TPortableMap photo = ParsePortableMap(ReadWholeFile(folder.File("photo.ppm")));
    const auto bitmap = BitmapFromRGB(photo.Width, photo.Height, photo.Pixels);
    ASSERT_EQ(RunTool("convert " + Quoted(folder.File("photo.ppm")) + " -colors 256 " + Quoted(folder.File("magick.gif")))
                  .Status,
              0);

    const double adaptive = PSNR(WrittenAndReadBack(*bitmap, {.AdaptiveGifPalette = true}, folder, "a.gif"), photo.Pixels);
    const double cube = PSNR(WrittenAndReadBack(*bitmap, {}, folder, "c.gif"), photo.Pixels);
    const double magick = PSNR(ReadWithGif2rgb(folder.File("magick.gif")), photo.Pixels);
    std::printf("PSNR: adaptive %.2f dB, cube %.2f dB, ImageMagick -colors 256 %.2f dB\n", adaptive, cube, magick);
    // A quarter of a decibel allows about 6 % more mean squared error than ImageMagick; the 5 dB
    // below asks for about a third of the cube's.
    EXPECT_GE(adaptive, magick - 0.25);
    EXPECT_GE(adaptive, cube + 5);
}

}  // namespace
