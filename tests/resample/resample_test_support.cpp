#include "tests/resample/resample_test_support.h"

#include <iomanip>
#include <random>
#include <sstream>

#include "resample/custom_sampler.h"
#include "resample/kernel_resampler.h"
#include "resample/reduction_grid.h"

void FillRandomBitmap(TBitmap& bitmap, int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (size_t i = 0; i < static_cast<size_t>(width) * 3; ++i)
            row[i] = static_cast<uint8_t>(random());
    }
}

void FillRandomRaster(TBitmap32& raster, int width, int height, uint32_t seed, bool contrast)
{
    std::mt19937 random(seed);
    raster.SetDimensions(width, height);
    for (int y = 0; y < height; ++y) {
        TColor32* row = raster.RowAddress(y);
        for (int x = 0; x < width; ++x) {
            const TColor32 bits = static_cast<TColor32>(random());
            row[x] = contrast ? (bits & 0x01010101) * 0xFF : bits;
        }
    }
}

TKernelResampler& AttachJobResampler(TBitmap32& raster)
{
    return AttachKernelResampler(raster, std::make_unique<TLanczosKernel>());
}

std::vector<TColor32> SampleGrid(TKernelResampler& resampler, const std::vector<float>& columns,
                                 const std::vector<float>& rows)
{
    std::vector<TColor32> samples;
    samples.reserve(columns.size() * rows.size());
    TSamplingScope sampling(resampler);
    for (const float y : rows)
        for (const float x : columns)
            samples.push_back(resampler.SampleAtFloat(x, y));
    return samples;
}

std::vector<TColor32> ReferenceReduction(TKernelResampler& resampler, int width, int height)
{
    const TBitmap32& raster = resampler.Raster();
    return SampleGrid(resampler, ReductionPositions(raster.Width(), width),
                      ReductionPositions(raster.Height(), height));
}

namespace {

std::string HexColor(TColor32 c)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::setw(8) << std::setfill('0') << c;
    return text.str();
}

}  // namespace

std::string FirstMismatch(const std::vector<TColor32>& expected, const std::vector<TColor32>& actual, int width)
{
    if (expected.size() != actual.size())
        return std::to_string(actual.size()) + " samples instead of " + std::to_string(expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i])
            return "at (" + std::to_string(i % static_cast<size_t>(width)) + ", " +
                   std::to_string(i / static_cast<size_t>(width)) + "): expected " + HexColor(expected[i]) +
                   ", got " + HexColor(actual[i]);
    return "";
}
