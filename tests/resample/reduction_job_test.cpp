// The conversion job's reduction end to end: a bitmap file in, a smaller one
// out, with exactly the colours of the plain kernel sampler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/conversion_job.h"
#include "app/target_size.h"
#include "platform/bitmap.h"
#include "resample/bitmap32.h"
#include "resample/kernel_resampler.h"
#include "tests/resample/resample_test_support.h"
#include "tests/test_files.h"

namespace {

constexpr TColor32 ColourBits = 0x00FFFFFF;

// The job's output file as colours; BMP output has no alpha.
std::vector<TColor32> ReadOutput(const std::string& path, TImageSize& size)
{
    TBitmap output;
    output.LoadFromFile(path);
    size = {output.Width(), output.Height()};
    std::vector<TBGRA> row(static_cast<size_t>(output.Width()));
    std::vector<TColor32> colours;
    for (int y = 0; y < output.Height(); ++y) {
        output.ReadRowBGRA(y, row.data());
        for (const TBGRA& p : row)
            colours.push_back(Color32(p.R, p.G, p.B, 0));
    }
    return colours;
}

std::vector<TColor32> ColourOnly(std::vector<TColor32> samples)
{
    for (TColor32& c : samples)
        c &= ColourBits;
    return samples;
}

// Converts the source with the options and compares the output with the
// plain sampler on the source's raster.
void ExpectReferenceReduction(const std::string& sourcePath, const TBitmap& source, const TConversionOptions& options,
                              const std::string& name)
{
    const TImageSize expectedSize = TargetSize({source.Width(), source.Height()}, options);
    ASSERT_TRUE(NeedsReduction({source.Width(), source.Height()}, expectedSize)) << name;
    const TConversionResult result = ConvertFile(sourcePath, options);
    TImageSize size;
    const std::vector<TColor32> output = ReadOutput(result.OutputPath, size);
    ASSERT_EQ(size, expectedSize) << name;

    TBitmap32 raster;
    raster.Assign(&source);
    TKernelResampler& resampler = AttachJobResampler(raster);
    EXPECT_EQ(FirstMismatch(ColourOnly(ReferenceReduction(resampler, size.Width, size.Height)), output, size.Width), "")
        << name;
}

TConversionOptions PresetOptions(int preset)
{
    return {.Format = TTargetFormat::Bitmap, .ChangeResolution = true, .PresetIndex = preset};
}

TConversionOptions ReduceOptions(int percent)
{
    return {.Format = TTargetFormat::Bitmap,
            .ChangeResolution = true,
            .UseCustomOptions = true,
            .Reduce = true,
            .ReducePercent = percent};
}

TEST(ReductionJob, Grey8x8BecomesTheKnown4x4)
{
    TTemporaryFolder folder;
    TBitmap source;
    source.SetSize(8, 8);
    for (int y = 0; y < 8; ++y)
        std::fill_n(source.ScanLine(y), 24, uint8_t{200});
    source.SaveToFile(folder.File("grey.dib"));

    TConversionOptions options = ReduceOptions(0);
    options.Reduce = false;
    options.FixHeight = true;
    options.FixedHeight = 4;
    TImageSize size;
    const std::vector<TColor32> output = ReadOutput(ConvertFile(folder.File("grey.dib"), options).OutputPath, size);
    ASSERT_EQ(size, (TImageSize{4, 4}));
    std::vector<int> levels;
    for (const TColor32 c : output) {
        EXPECT_EQ(c, Color32(RedComponent(c), RedComponent(c), RedComponent(c), 0));
        levels.push_back(RedComponent(c));
    }
    EXPECT_EQ(levels, (std::vector<int>{50, 98, 100, 98, 98, 190, 195, 190, 100, 195, 200, 195, 98, 190, 195, 190}));
}

// A tall narrow picture, so that every preset reduces it while the outputs
// stay small enough to check against the slow sampler.
TEST(ReductionJob, EveryPresetAndReduceGiveThePlainSamplersPixels)
{
    TTemporaryFolder folder;
    TBitmap source;
    FillRandomBitmap(source, 200, 2500, 42);
    source.SaveToFile(folder.File("tall.dib"));
    for (int preset = 0; preset < int(TargetHeights.size()); ++preset)
        ExpectReferenceReduction(folder.File("tall.dib"), source, PresetOptions(preset),
                                 "preset " + std::to_string(preset));
    for (const int percent : {10, 80})
        ExpectReferenceReduction(folder.File("tall.dib"), source, ReduceOptions(percent),
                                 "reduce " + std::to_string(percent) + " %");
}

TEST(ReductionJob, A4000x3000PictureBecomes640x480)
{
    TTemporaryFolder folder;
    TBitmap source;
    FillRandomBitmap(source, 4000, 3000, 43);
    source.SaveToFile(folder.File("big.dib"));
    ExpectReferenceReduction(folder.File("big.dib"), source, PresetOptions(0), "640x480 pixels");
}

}  // namespace
