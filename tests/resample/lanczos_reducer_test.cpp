// The reduction: a separable Lanczos-3 filter widened with the scale, with
// edge pixels standing in beyond the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "platform/bitmap.h"
#include "resample/lanczos_reducer.h"
#include "tests/resample/resample_test_support.h"
#include "tests/test_files.h"
#include "tests/formats/writer_test_support.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Smooth shading, a few hard edges and a little noise, as photographs have.
void FillPhotoLike(TBitmap& bitmap, int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Stays between 28 and 228, and its inverse 255 - shade between 27 and 227, so noise
            // of up to 6 does not push a value to 0 or 255.
            const double shade = 128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.07);
            // Cells of 17 x 23 pixels; those whose column and row numbers add up to a multiple of
            // 3 are inverted, which makes the hard edges.
            const bool edge = (x / 17 + y / 23) % 3 == 0;
            for (int ch = 0; ch < 3; ++ch) {
                // Factors of 0.6, 0.8 and 1.0 for blue, green and red, so that mixed-up channels
                // would show.
                const double value = (edge ? 255 - shade : shade) * (0.6 + 0.2 * ch) + noise(random);
                row[3 * x + ch] = uint8_t(std::clamp(value, 0.0, 255.0));
            }
        }
    }
}

TBytes Reduced(const TBitmap& source, int width, int height)
{
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    // The target's size is what tells ReduceWithLanczos3 how far to reduce, so it must be set
    // before the call.
    target.SetSize(width, height);
    ReduceWithLanczos3(source, target);
    return StoredBGR(target);
}

struct TSizeCase {
    int SourceWidth, SourceHeight, Width, Height;
};

// These include 640 to 639, which hardly reduces, 64 to 1, and axes of 3 pixels, where the filter
// is wider than the picture. For 3 to 1 it reaches almost 9 pixels either side of pixel 1, so 14
// of its 17 taps read a repeated edge pixel.
const TSizeCase Sizes[] = {
    {8, 8, 4, 4},     {7, 5, 3, 2},   {100, 80, 33, 27}, {301, 199, 100, 66}, {64, 64, 1, 1},
    {50, 3, 7, 1},    {3, 50, 1, 7},  {640, 480, 639, 479}, {1000, 20, 37, 3}, {97, 211, 12, 26},
};

std::string Named(const TSizeCase& c)
{
    return std::to_string(c.SourceWidth) + "x" + std::to_string(c.SourceHeight) + " to " + std::to_string(c.Width) +
           "x" + std::to_string(c.Height);
}

TEST(LanczosReducer, GivesThePlainFormulasPixelsWithinOneLevel)
{
    uint32_t seed = 1;
    for (const TSizeCase& c : Sizes)
        for (const bool photo : {false, true}) {
            SCOPED_TRACE(Named(c) + (photo ? ", photo" : ", noise"));
            TBitmap source;
            if (photo)
                FillPhotoLike(source, c.SourceWidth, c.SourceHeight, ++seed);
            else
                FillRandomBitmap(source, c.SourceWidth, c.SourceHeight, ++seed);
            // One level leaves room for different rounding on the way; the reference works in
            // double and rounds once at the end.
            EXPECT_LE(LargestDifference(Reduced(source, c.Width, c.Height),
                                        ReferenceLanczos3(source, c.Width, c.Height)),
                      1);
        }
}

TEST(LanczosReducer, UniformPicturesStayUniform)
{
    for (const TSizeCase& c : Sizes) {
        TBitmap source;
        source.SetPixelFormat(pf24bit);
        source.SetSize(c.SourceWidth, c.SourceHeight);
        for (int y = 0; y < c.SourceHeight; ++y)
            std::fill_n(source.ScanLine(y), 3 * c.SourceWidth, uint8_t{200});
        // Exact, not within a level: with weights that sum to one and edge pixels repeated, 200
        // must come out at the border as well.
        EXPECT_EQ(Reduced(source, c.Width, c.Height), TBytes(size_t(3) * c.Width * c.Height, 200))
            << c.SourceWidth << "x" << c.SourceHeight;
    }
}

TEST(LanczosReducer, FineStripesAverageOut)
{
    // One white column in three: mean 85. A reduction by 3 must show the
    // mean, not one column's neighbourhood.
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    source.SetSize(300, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            std::fill_n(source.ScanLine(y) + 3 * x, 3, uint8_t(x % 3 == 0 ? 255 : 0));
    const TBytes reduced = Reduced(source, 100, 100);
    // Three columns on either side are left out, where the repeated edge column shifts the mean.
    // Output 3 is centred on source column 10 and its taps run from 2 to 18, inside the picture;
    // output 2 is centred on 7 and reaches -1.
    for (int y = 0; y < 100; ++y)
        for (int x = 3; x < 97; ++x)
            ASSERT_NEAR(reduced[(size_t(y) * 100 + x) * 3], 85, 2) << x << "," << y;
}

// ImageMagick's Lanczos filter on the same grid; it renormalises at the
// border where we extend the edge, so a few border pixels may differ.
TEST(LanczosReducer, AgreesWithImageMagickOnNearlyEveryPixel)
{
    if (!ToolAvailable("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    TTemporaryFolder folder;
    TBitmap source;
    FillPhotoLike(source, 400, 300, 7);
    const TBytes bgr = StoredBGR(source);
    const std::string header = "P6\n400 300\n255\n";
    TBytes ppm(header.begin(), header.end());
    // StoredBGR gives blue first, while PPM wants red first.
    for (size_t i = 0; i < bgr.size(); i += 3)
        ppm.insert(ppm.end(), {bgr[i + 2], bgr[i + 1], bgr[i]});
    WriteWholeFile(folder.File("source.ppm"), ppm);
    for (const TSizeCase& c : {TSizeCase{400, 300, 100, 75}, TSizeCase{400, 300, 64, 48}, TSizeCase{400, 300, 333, 250}}) {
        // The ! takes the size as given; without it convert keeps the proportions and may settle
        // on another size.
        const TToolResult result = RunTool("convert " + Quoted(folder.File("source.ppm")) + " -filter Lanczos -resize " +
                                           std::to_string(c.Width) + "x" + std::to_string(c.Height) + "! ppm:-");
        ASSERT_EQ(result.Status, 0);
        const TPortableMap theirs = ParsePortableMap(result.Output);
        ASSERT_EQ(theirs.Width, c.Width);
        const TBytes ours = Reduced(source, c.Width, c.Height);
        size_t close = 0;
        // Their samples are red first and ours blue first, so our channel ch meets their 2 - ch.
        // The comparison adds 1 or 0 to the count.
        for (size_t i = 0; i < ours.size(); i += 3)
            for (int ch = 0; ch < 3; ++ch)
                close += std::abs(int(ours[i + ch]) - int(theirs.Pixels[i + 2 - ch])) <= 1;
        const double share = double(close) / ours.size();
        std::printf("%dx%d: %.2f %% of the samples within 1 level of ImageMagick\n", c.Width, c.Height, 100 * share);
        EXPECT_GE(share, 0.99) << c.Width << "x" << c.Height;
    }
}

// Threads that filter rows beside the caller change when rows are worked,
// never the bytes: every size, with and without alpha.
TEST(LanczosReducer, HelperThreadsGiveTheSameBytes)
{
    uint32_t seed = 40;
    for (const TSizeCase& c : Sizes)
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(Named(c) + (alpha ? ", alpha" : ""));
            TBitmap source;
            FillRandomBitmap(source, c.SourceWidth, c.SourceHeight, ++seed);
            // The change to 32 bits comes after the fill because FillRandomBitmap sets pf24bit
            // itself. Alpha then varies from pixel to pixel, starting from 0 in the corner.
            if (alpha) {
                source.SetPixelFormat(pf32bit);
                source.SetAlphaFormat(afDefined);
                for (int y = 0; y < c.SourceHeight; ++y)
                    for (int x = 0; x < c.SourceWidth; ++x)
                        source.ScanLine(y)[4 * x + 3] = uint8_t((x * 37 + y * 11) % 256);
            }
            std::vector<TBytes> results;
            // Without helpers the caller works alone; that result is the measure for the other
            // two.
            for (const unsigned helpers : {0u, 1u, 3u}) {
                TBitmap target;
                target.SetPixelFormat(source.PixelFormat());
                target.SetAlphaFormat(source.AlphaFormat());
                target.SetSize(c.Width, c.Height);
                ReduceWithLanczos3(source, target, helpers);
                TBytes bytes;
                // Takes the pixels' bytes alone, as a row may end in padding that is not part of
                // the picture.
                for (int y = 0; y < c.Height; ++y)
                    bytes.insert(bytes.end(), target.ScanLine(y), target.ScanLine(y) + size_t(c.Width) * (alpha ? 4 : 3));
                results.push_back(bytes);
            }
            EXPECT_EQ(results[1], results[0]);
            EXPECT_EQ(results[2], results[0]);
        }
}

// A plain average across the border would mix the hidden green into the red, so colours have to
// count by their alpha.
TEST(LanczosReducer, TransparentPixelsLendNoColourToTheirNeighbours)
{
    // Opaque red on the left; on the right green that nothing covers, as
    // decoders leave under transparent areas.
    TBitmap source;
    source.SetPixelFormat(pf32bit);
    source.SetAlphaFormat(afDefined);
    source.SetSize(40, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t* pixel = source.ScanLine(y) + 4 * x;
            const bool red = x < 20;
            pixel[0] = 0, pixel[1] = red ? 0 : 255, pixel[2] = red ? 255 : 0, pixel[3] = red ? 255 : 0;
        }
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetAlphaFormat(afDefined);
    target.SetSize(10, 3);
    // At a factor of 4 the filter reaches 12 pixels either side. Output 0, centred on 1.5, sees
    // red alone; output 9, centred on 37.5, has taps from 26 on and sees none; output 5, centred
    // on 21.5, has taps from 10 to 33 and sees both.
    ReduceWithLanczos3(source, target);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) {
            const uint8_t* pixel = target.ScanLine(y) + 4 * x;
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            // Without coverage there is no colour to recover, so the bytes beside a zero alpha go
            // unchecked.
            if (pixel[3] == 0)
                continue;
            // Wherever anything shows, it is the red, whatever its coverage.
            EXPECT_EQ(pixel[1], 0);
            EXPECT_EQ(pixel[2], 255);
        }
    EXPECT_EQ(target.ScanLine(1)[3], 255);          // well inside the red
    EXPECT_EQ(target.ScanLine(1)[4 * 9 + 3], 0);    // well inside the transparency
    EXPECT_GT(target.ScanLine(1)[4 * 5 + 3], 0);    // the edge: part covered
    EXPECT_LT(target.ScanLine(1)[4 * 5 + 3], 255);
}

}  // namespace
