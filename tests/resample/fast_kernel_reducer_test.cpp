/*
 * Checks that the fast reducer gives the same colours as plain sampling of the same grid. A test
 * fills a raster, attaches a resampler and hands column and row positions to CompareWithReference,
 * which samples the grid both ways and reports the first difference as text, empty when there is
 * none. FastGrid keeps sampling open for as long as its reducer lives. The raster must keep its
 * size during that time, and the last test expects an exception when it does not.
 */
#include "resample/fast_kernel_reducer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/exceptions.h"
#include "resample/bitmap32.h"
#include "resample/custom_sampler.h"
#include "resample/kernel_resampler.h"
#include "resample/reduction_grid.h"
#include "tests/resample/resample_test_support.h"

namespace {

// The reducer's grid, rows taken in the given order.
std::vector<TColor32> FastGrid(TKernelResampler& resampler, const std::vector<float>& columns,
                               const std::vector<float>& rows, const std::vector<int>& rowOrder)
{
    // Declared before the reducer, so sampling is open when the reducer is built and closes after
    // it is destroyed.
    TSamplingScope sampling(resampler);
    TFastKernelReducer reducer(resampler, columns, rows);
    std::vector<TColor32> samples(columns.size() * rows.size());
    // A row goes to its own place whatever its turn: with 15 columns, row 3 starts at sample 45.
    // Grids sampled in different orders can thus be compared directly.
    for (const int y : rowOrder)
        reducer.SampleRow(y, samples.data() + static_cast<size_t>(y) * columns.size());
    return samples;
}

std::vector<int> RisingOrder(size_t count)
{
    std::vector<int> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = static_cast<int>(i);
    return order;
}

std::string CompareWithReference(TKernelResampler& resampler, const std::vector<float>& columns,
                                 const std::vector<float>& rows, const std::vector<int>& rowOrder)
{
    // C++ leaves open which argument is worked out first, so neither grid may rely on the other's
    // sampling; FastGrid closes its scope before it returns.
    return FirstMismatch(SampleGrid(resampler, columns, rows), FastGrid(resampler, columns, rows, rowOrder),
                         static_cast<int>(columns.size()));
}

struct TReduction {
    int SourceWidth, SourceHeight, Width, Height;
};

// Outputs of one pixel, reductions by a pixel, by large and by odd factors,
// rasters narrower than the kernel, and the job's 8 x 8 to 4 x 4.
constexpr TReduction Reductions[] = {
    {8, 8, 4, 4},     {2, 2, 1, 1},    {1, 1, 1, 1},     {7, 5, 1, 1},   {100, 3, 1, 2},  {3, 100, 2, 1},
    {10, 10, 9, 9},   {10, 10, 1, 9},  {37, 23, 36, 22}, {64, 48, 7, 5}, {97, 61, 13, 60}, {5, 200, 4, 3},
    {200, 5, 199, 4}, {41, 43, 20, 21}, {333, 17, 100, 16}, {16, 333, 15, 100}, {255, 255, 254, 3}, {3, 3, 2, 2},
};

TEST(FastKernelReducer, EqualsThePlainSamplerOnTheJobsGrid)
{
    uint32_t seed = 1;
    for (const TReduction& r : Reductions)
        for (const bool contrast : {false, true}) {
            TBitmap32 raster;
            FillRandomRaster(raster, r.SourceWidth, r.SourceHeight, ++seed, contrast);
            TKernelResampler& resampler = AttachJobResampler(raster);
            EXPECT_EQ(CompareWithReference(resampler, ReductionPositions(r.SourceWidth, r.Width),
                                           ReductionPositions(r.SourceHeight, r.Height), RisingOrder(r.Height)),
                      "")
                << r.SourceWidth << " x " << r.SourceHeight << " to " << r.Width << " x " << r.Height
                << (contrast ? " (contrast)" : "");
        }
}

TEST(FastKernelReducer, EqualsThePlainSamplerForEveryKernelWidthAndOuterColour)
{
    // Factories rather than kernels: attaching takes over the kernel's ownership, so a new one is
    // needed for each raster.
    const std::function<std::unique_ptr<TCustomKernel>()> kernels[] = {
        [] { return std::make_unique<TBoxKernel>(); },
        [] {
            auto kernel = std::make_unique<TLanczosKernel>();
            kernel->SetWidth(2);
            return kernel;
        },
        [] {
            auto kernel = std::make_unique<TLanczosKernel>();
            kernel->SetWidth(4);
            return kernel;
        },
        [] {
            auto kernel = std::make_unique<TLanczosKernel>();
            // The kernel is zero from half a pixel on, so a position midway between two pixels has
            // neither inside it.
            kernel->SetWidth(0.5f);
            return kernel;
        },
    };
    uint32_t seed = 100;
    for (size_t k = 0; k < std::size(kernels); ++k)
        for (const TReduction& r : {TReduction{50, 40, 17, 13}, TReduction{9, 9, 4, 4}, TReduction{31, 2, 30, 1}}) {
            TBitmap32 raster;
            FillRandomRaster(raster, r.SourceWidth, r.SourceHeight, ++seed, true);
            raster.SetOuterColor(0x80FF4010);
            TKernelResampler& resampler = AttachKernelResampler(raster, kernels[k]());
            EXPECT_EQ(CompareWithReference(resampler, ReductionPositions(r.SourceWidth, r.Width),
                                           ReductionPositions(r.SourceHeight, r.Height), RisingOrder(r.Height)),
                      "")
                << "kernel " << k << ", " << r.SourceWidth << " x " << r.SourceHeight;
        }
}

TEST(FastKernelReducer, EqualsThePlainSamplerAnywhereInAnyRowOrder)
{
    TBitmap32 raster;
    FillRandomRaster(raster, 12, 9, 77, true);
    raster.SetOuterColor(0x11223344);
    TKernelResampler& resampler = AttachJobResampler(raster);
    // Beyond both edges, on them, between pixels, on whole pixels, repeated
    // and falling back.
    const std::vector<float> columns = {-5, -1.5f, -0.5f, -0.01f, 0,  0.3f, 5.5f, 5.5f,
                                        2,  11,    11.2f, 11.5f,  12, 12.3f, 14};
    const std::vector<float> rows = {-3.5f, -0.5f, 0, 4.25f, 8, 8.5f, 9, 10.5f, 1.75f, 7.9f};
    // Rising by index, not by position: row 7 at 10.5 is followed by row 8 at 1.75, so even this
    // order steps back up the raster.
    EXPECT_EQ(CompareWithReference(resampler, columns, rows, RisingOrder(rows.size())), "");
    // Each of the ten rows once, in leaps, so a row's result must not depend on the row sampled
    // before it.
    EXPECT_EQ(CompareWithReference(resampler, columns, rows, {9, 3, 7, 0, 8, 1, 5, 2, 6, 4}), "");
}

TEST(FastKernelReducer, RefusesARasterResizedWhileItSamples)
{
    TBitmap32 raster;
    FillRandomRaster(raster, 20, 20, 3);
    TKernelResampler& resampler = AttachJobResampler(raster);
    TSamplingScope sampling(resampler);
    TFastKernelReducer reducer(resampler, ReductionPositions(20, 5), ReductionPositions(20, 5));
    // The reducer was built for positions across 20 pixels. With 2 x 2 left, most of them lie
    // outside the raster, so sampling must stop before it reads.
    raster.SetDimensions(2, 2);
    std::vector<TColor32> row(5);
    EXPECT_THROW(reducer.SampleRow(0, row.data()), EInvalidOperation);
}

}  // namespace
