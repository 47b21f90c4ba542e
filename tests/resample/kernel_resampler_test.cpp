/*
 * Pins down the colours that single samples give, down to the exact level worked out from integer
 * weights. Typically a test fills a small raster, attaches a Lanczos kernel, opens a sampling
 * scope and samples at float positions. The cases go from whole pixels, where one weight takes it
 * all, to the edges, where the outer colour mixes in, and beyond them, where it stands alone.
 */
#include "resample/kernel_resampler.h"

#include <gtest/gtest.h>

#include <limits>

#include "resample/bitmap32.h"
#include "resample/nearest_resampler.h"
#include "tests/resample/resample_test_support.h"

namespace {

constexpr TColor32 Grey(uint8_t level)
{
    return Color32(level, level, level);
}

void FillUniform(TBitmap32& raster, int width, int height, TColor32 color)
{
    raster.SetDimensions(width, height);
    for (int y = 0; y < height; ++y)
        std::fill_n(raster.RowAddress(y), width, color);
}

TEST(KernelResampler, StartsWithABoxKernelAndKeepsItsKernelWhenGivenNone)
{
    TBitmap32 raster;
    TKernelResampler resampler(raster);
    EXPECT_NE(dynamic_cast<TBoxKernel*>(&resampler.Kernel()), nullptr);
    EXPECT_EQ(resampler.KernelMode(), kmDynamic);
    EXPECT_EQ(resampler.PixelAccessMode(), pamSafe);
    const TCustomKernel* kernel = &resampler.Kernel();
    resampler.SetKernel(nullptr);
    EXPECT_EQ(&resampler.Kernel(), kernel);
}

TEST(KernelResampler, AWholePixelPositionGivesExactlyThatPixel)
{
    TBitmap32 raster;
    FillRandomRaster(raster, 6, 5, 21);
    // At a whole position the centre weighs 256 and its neighbours 0, so this grey must not show
    // even in the border pixels.
    raster.SetOuterColor(0x80808080);
    TKernelResampler& resampler = AttachJobResampler(raster);
    TSamplingScope sampling(resampler);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(resampler.SampleAtFloat(float(x), float(y)), *raster.PixelAddress(x, y)) << x << "," << y;
}

TEST(KernelResampler, ReducesUniformGrey8x8To4x4WithDarkerFirstRowAndColumn)
{
    TBitmap32 raster;
    FillUniform(raster, 8, 8, Grey(200));
    TKernelResampler& resampler = AttachJobResampler(raster);
    TSamplingScope sampling(resampler);
    // Every second pixel, starting half a pixel before the first.
    const float positions[] = {-0.5f, 1.5f, 3.5f, 5.5f};
    std::vector<int> reds;
    for (const float y : positions)
        for (const float x : positions) {
            const TColor32 c = resampler.SampleAtFloat(x, y);
            EXPECT_EQ(RedComponent(c), GreenComponent(c));
            EXPECT_EQ(RedComponent(c), BlueComponent(c));
            reds.push_back(RedComponent(c));
        }
    // Of 256, the weights inside the raster are 129, 250, 256 and 250 at the four positions, and
    // the taps outside add no colour. The first value is 200 * 129 * 129 / 65536 = 50.8, cut to
    // 50; the second is 200 * 129 * 250 / 65536 = 98.4, cut to 98.
    EXPECT_EQ(reds, (std::vector<int>{50, 98, 100, 98, 98, 190, 195, 190, 100, 195, 200, 195, 98, 190, 195, 190}));
}

TEST(KernelResampler, CentresBeyondTheEdgesGiveTheOuterColourUnchanged)
{
    TBitmap32 raster;
    FillRandomRaster(raster, 8, 8, 5);
    raster.SetOuterColor(0x12345678);
    TKernelResampler& resampler = AttachJobResampler(raster);
    TSamplingScope sampling(resampler);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The centre is the position rounded up, and 0 to 8 count as inside: 8.01 has the centre 9,
    // -1.5 the centre -1. The last three fit no int, so they must be caught before a conversion.
    const std::pair<float, float> positions[] = {{8.5f, 3}, {3, 8.01f},  {-1.5f, 3}, {3, -1},
                                                 {1e10f, 3}, {-1e10f, 3}, {nan, 3}};
    for (const auto& [x, y] : positions)
        EXPECT_EQ(resampler.SampleAtFloat(x, y), 0x12345678u) << x << "," << y;
}

TEST(KernelResampler, TapsBeyondTheEdgesWeighInTheOuterColour)
{
    TBitmap32 raster;
    FillUniform(raster, 8, 8, Grey(200));
    raster.SetOuterColor(Grey(100));
    TKernelResampler& resampler = AttachJobResampler(raster);
    TSamplingScope sampling(resampler);
    // At -0.5 the weights inside sum to 129 and those outside to 127 (out of
    // 256); at 7.5 the other way round, the centre 8 counting as inside.
    struct Case {
        float X, Y;
        uint8_t Level;
    };
    // (129 * 200 + 127 * 100) / 256 is 150.4 and (127 * 200 + 129 * 100) / 256 is 149.6; with the
    // fractions cut off, 150 and 149. In the corner the share inside is 129 * 129 / 65536, about a
    // quarter.
    for (const Case c :
         {Case{-0.5f, 3.5f, 150}, Case{7.5f, 3.5f, 149}, Case{3.5f, 7.5f, 149}, Case{-0.5f, -0.5f, 125}})
        EXPECT_EQ(resampler.SampleAtFloat(c.X, c.Y), Grey(c.Level)) << c.X << "," << c.Y;
}

TEST(KernelResampler, OvershootAtAHardEdgeIsClampedNotWrapped)
{
    // Black columns 0..3, white columns 4..7.
    TBitmap32 raster;
    FillUniform(raster, 8, 8, Grey(0));
    for (int y = 0; y < 8; ++y)
        std::fill_n(raster.PixelAddress(4, y), 4, Grey(255));
    TKernelResampler& resampler = AttachJobResampler(raster);
    TSamplingScope sampling(resampler);
    // The white taps weigh 156 + 158 - 35 + 6 = 285, and 255 * 285 / 256 is 283. At 2.5 they weigh
    // -35 + 6 = -29. Put into a byte unclamped, these would wrap to 27 and 227.
    EXPECT_EQ(resampler.SampleAtFloat(4.5f, 3.5f), Grey(255));  // 283 before clamping
    EXPECT_EQ(resampler.SampleAtFloat(2.5f, 3.5f), Grey(0));    // -29 before clamping
}

TEST(NearestResampler, TakesTheNearestPixelAndTheOuterColourBeyond)
{
    TBitmap32 raster;
    FillRandomRaster(raster, 3, 2, 9);
    raster.SetOuterColor(0x01020304);
    TCustomResampler& resampler = raster.Resampler();
    TSamplingScope sampling(resampler);
    EXPECT_EQ(resampler.SampleAtFloat(0.4f, 0.6f), *raster.PixelAddress(0, 1));
    // Midway goes to the higher pixel here, 1.5 to 2, while 2.6 rounds to 3, past the last column.
    EXPECT_EQ(resampler.SampleAtFloat(1.5f, 0), *raster.PixelAddress(2, 0));
    EXPECT_EQ(resampler.SampleAtFloat(2.6f, 0), 0x01020304u);
    EXPECT_EQ(resampler.SampleAtFloat(-0.6f, 0), 0x01020304u);
}

}  // namespace
