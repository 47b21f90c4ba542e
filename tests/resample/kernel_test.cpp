/*
 * Checks the filter kernels and the integer weight tables made from them. A kernel gives a factor
 * for a distance in pixels; KernelWeights turns it into integers for the whole offsets around a
 * centre pixel, which sum to 256, with offset 0 at index MaxTapRadius. A change of a kernel's
 * width also travels through its resampler to the raster's OnChange, which one test counts.
 */
#include "resample/kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "resample/bitmap32.h"
#include "resample/kernel_resampler.h"
#include "resample/kernel_taps.h"

namespace {

std::vector<int32_t> WeightsFromMinus3To3(const TCustomKernel& kernel, float fraction)
{
    const TTapWeights weights = KernelWeights(kernel, fraction);
    // The end is exclusive: with a MaxTapRadius of 4 this takes indices 1 to 7.
    return {weights.begin() + MaxTapRadius - 3, weights.begin() + MaxTapRadius + 4};
}

TEST(LanczosKernel, IsOneAtTheCentreZeroFromItsWidthOnAndSymmetric)
{
    TLanczosKernel kernel;
    EXPECT_EQ(kernel.Evaluate(0), 1.0f);
    // Near rather than equal, as the sine of a rounded pi is not quite zero; from its width on the
    // kernel is cut to exactly zero.
    for (const float x : {1.0f, 2.0f})
        EXPECT_NEAR(kernel.Evaluate(x), 0.0f, 1e-6f) << x;
    for (const float x : {3.0f, -3.0f, 3.5f, 100.0f})
        EXPECT_EQ(kernel.Evaluate(x), 0.0f) << x;
    // sinc(x) * sinc(x / 3), worked out by hand.
    EXPECT_NEAR(kernel.Evaluate(0.5f), 0.6079271f, 1e-6f);
    EXPECT_NEAR(kernel.Evaluate(1.5f), -0.1350949f, 1e-6f);
    for (const float x : {0.25f, 1.3f, 2.9f})
        EXPECT_EQ(kernel.Evaluate(x), kernel.Evaluate(-x)) << x;
}

TEST(LanczosKernel, WidthIsLimitedToFourAndTellsItsObserver)
{
    TBitmap32 raster;
    int changes = 0;
    raster.OnChange = [&](TNotifiablePersistent&) { ++changes; };
    TKernelResampler& resampler = AttachKernelResampler(raster, std::make_unique<TLanczosKernel>());
    // Attaching may itself report a change, so counting starts here.
    changes = 0;
    auto& kernel = dynamic_cast<TLanczosKernel&>(resampler.Kernel());
    EXPECT_EQ(kernel.Width(), 3.0f);
    EXPECT_EQ(resampler.SupportWidth(), 3.0f);

    kernel.SetWidth(5);
    EXPECT_EQ(kernel.Width(), 4.0f);
    kernel.SetWidth(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(kernel.Width(), 4.0f);
    kernel.SetWidth(2);
    EXPECT_EQ(kernel.Radius(), 2.0f);
    EXPECT_EQ(changes, 2);  // 3 -> 4 and 4 -> 2; the NaN changed nothing
}

TEST(KernelWeights, LanczosTablesForQuarterPixelSteps)
{
    struct Case {
        float Fraction;
        std::vector<int32_t> Weights;  // offsets -3..3
    };
    // At 0.5 the rounded weights are 6, -35, 156, 156, -35 and 6, which sum to 254; the missing 2
    // go to the centre. The fraction is how far the position lies below the centre, so 0.75
    // mirrors 0.25 and has its largest weight at offset -1.
    const Case cases[] = {
        {0.0f, {0, 0, 0, 256, 0, 0, 0}},
        {0.25f, {2, -17, 69, 228, -34, 8, 0}},
        {0.5f, {6, -35, 156, 158, -35, 6, 0}},  // the centre corrected from 156
        {0.75f, {8, -34, 228, 69, -17, 2, 0}},
    };
    TLanczosKernel kernel;
    for (const Case& c : cases)
        EXPECT_EQ(WeightsFromMinus3To3(kernel, c.Fraction), c.Weights) << c.Fraction;
}

TEST(KernelWeights, TapsFollowTheKernelRadiusUpToFour)
{
    struct Case {
        float Width;
        int Taps;
    };
    // A radius between whole numbers rounds up, 2.5 to 3. With a radius of 0 the centre must hold
    // the full 256.
    for (const Case c : {Case{3, 3}, Case{2.5f, 3}, Case{4, 4}, Case{0, 0}, Case{-1, 0}}) {
        TLanczosKernel kernel;
        kernel.SetWidth(c.Width);
        EXPECT_EQ(TapRadius(kernel), c.Taps) << c.Width;
        // Whatever the radius, the weights sum to 256 within it.
        const TTapWeights weights = KernelWeights(kernel, 0.3f);
        int32_t sum = 0;
        for (int i = 0; i < int(weights.size()); ++i) {
            if (std::abs(i - MaxTapRadius) > c.Taps) {
                EXPECT_EQ(weights[size_t(i)], 0) << c.Width << " offset " << i - MaxTapRadius;
            }
            sum += weights[size_t(i)];
        }
        EXPECT_EQ(sum, 256) << c.Width;
    }
}

TEST(KernelWeights, TheBoxKernelTakesTheNearerPixel)
{
    TBoxKernel box;
    EXPECT_EQ(TapRadius(box), 1);
    const TTapWeights quarter = KernelWeights(box, 0.25f);
    EXPECT_EQ((std::vector<int32_t>{quarter[3], quarter[4], quarter[5]}), (std::vector<int32_t>{0, 256, 0}));
    // At 0.75 below the centre, the pixel before it is just 0.25 away.
    const TTapWeights threeQuarters = KernelWeights(box, 0.75f);
    EXPECT_EQ((std::vector<int32_t>{threeQuarters[3], threeQuarters[4], threeQuarters[5]}),
              (std::vector<int32_t>{256, 0, 0}));
}

}  // namespace
