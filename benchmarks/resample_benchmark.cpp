// Times the conversion job's reduction of a 4000 x 3000 picture: the fast
// reducer against the plain kernel sampler, in output megapixels per second,
// checking on the way that both give the same colours.
//
//   resample_benchmark               timings only
//   resample_benchmark --verify-all  also converts a 4000 x 3000 bitmap file
//                                    with every preset and with "Reduce" 10 %
//                                    and 80 %, and compares each output file
//                                    with the plain sampler pixel by pixel
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/conversion_job.h"
#include "app/imaging_session.h"
#include "app/target_size.h"
#include "platform/bitmap.h"
#include "resample/bitmap32.h"
#include "resample/custom_sampler.h"
#include "resample/fast_kernel_reducer.h"
#include "resample/kernel_resampler.h"
#include "resample/reduction_grid.h"

namespace {

constexpr int SourceWidth = 4000;
constexpr int SourceHeight = 3000;

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

void FillRandom(TBitmap& bitmap, int width, int height)
{
    std::mt19937 random(2024);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (size_t i = 0; i < static_cast<size_t>(width) * 3; ++i)
            row[i] = static_cast<uint8_t>(random());
    }
}

// The raster of the picture with its resampler, as the job sets them up.
struct TJobRaster {
    explicit TJobRaster(const TBitmap& source)
    {
        Raster.Assign(&source);
        TUpdateScope update(Raster);
        Resampler = &AttachKernelResampler(Raster, std::make_unique<TLanczosKernel>());
    }
    TBitmap32 Raster;
    TKernelResampler* Resampler = nullptr;
};

// Colours of every Step-th row of the job's grid for a Width x Height output,
// and the seconds that took.
struct TRun {
    std::vector<TColor32> Rows;
    double Seconds = 0;
};

// The fast form samples every row, keeping every Step-th.
TRun RunFast(TKernelResampler& resampler, const std::vector<float>& columns, const std::vector<float>& rows, int step)
{
    TSamplingScope sampling(resampler);
    TRun run;
    std::vector<TColor32> row(columns.size());
    const TClock::time_point start = TClock::now();
    TFastKernelReducer reducer(resampler, columns, rows);
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        reducer.SampleRow(y, row.data());
        if (y % step == 0)
            run.Rows.insert(run.Rows.end(), row.begin(), row.end());
    }
    run.Seconds = SecondsSince(start);
    return run;
}

TRun RunPlain(TKernelResampler& resampler, const std::vector<float>& columns, const std::vector<float>& rows, int step)
{
    TSamplingScope sampling(resampler);
    TRun run;
    const TClock::time_point start = TClock::now();
    for (size_t y = 0; y < rows.size(); y += static_cast<size_t>(step))
        for (const float x : columns)
            run.Rows.push_back(resampler.SampleAtFloat(x, rows[y]));
    run.Seconds = SecondsSince(start);
    return run;
}

// The plain form is slow: on large grids it samples every tenth row only.
void Report(const char* name, TKernelResampler& resampler, int width, int height)
{
    const int step = static_cast<long long>(width) * height > 1000000 ? 10 : 1;
    const std::vector<float> columns = ReductionPositions(resampler.Raster().Width(), width);
    const std::vector<float> rows = ReductionPositions(resampler.Raster().Height(), height);
    // The fast form is quick enough to be timed thrice, keeping the best.
    TRun fast = RunFast(resampler, columns, rows, step);
    for (int repeat = 0; repeat < 2; ++repeat)
        fast.Seconds = std::min(fast.Seconds, RunFast(resampler, columns, rows, step).Seconds);
    const TRun plain = RunPlain(resampler, columns, rows, step);
    const double fastRate = static_cast<double>(width) * height / fast.Seconds / 1e6;
    const double plainRate = static_cast<double>(plain.Rows.size()) / plain.Seconds / 1e6;
    std::printf("%-16s %5d x %-5d fast %7.2f MP/s (%.3f s)  plain %5.2f MP/s  fast/plain %5.1f  %s\n", name, width,
                height, fastRate, fast.Seconds, plainRate, fastRate / plainRate,
                fast.Rows == plain.Rows ? "same colours" : "COLOURS DIFFER");
}

TConversionOptions Options(int preset, int reducePercent)
{
    TConversionOptions options{.Format = TTargetFormat::Bitmap, .ChangeResolution = true, .PresetIndex = preset};
    if (preset < 0) {
        options.UseCustomOptions = true;
        options.ReducePercent = reducePercent;
    }
    return options;
}

// The job's output file against the plain sampler; answers the number of
// pixels that differ.
long long CompareJobOutput(const std::string& outputPath, TKernelResampler& resampler)
{
    TBitmap output;
    output.LoadFromFile(outputPath);
    const std::vector<float> columns = ReductionPositions(resampler.Raster().Width(), output.Width());
    const std::vector<float> rows = ReductionPositions(resampler.Raster().Height(), output.Height());
    TSamplingScope sampling(resampler);
    std::vector<TBGRA> row(static_cast<size_t>(output.Width()));
    long long differences = 0;
    for (int y = 0; y < output.Height(); ++y) {
        output.ReadRowBGRA(y, row.data());
        for (int x = 0; x < output.Width(); ++x) {
            const TColor32 expected = resampler.SampleAtFloat(columns[size_t(x)], rows[size_t(y)]);
            const TBGRA& actual = row[size_t(x)];
            differences += Color32(actual.R, actual.G, actual.B, 0) != (expected & 0x00FFFFFF);
        }
    }
    return differences;
}

bool VerifyEveryPreset(TBitmap& source, TKernelResampler& resampler)
{
    TImagingSession imaging;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zavoruvor-resample-benchmark";
    std::filesystem::create_directories(folder);
    const std::string sourcePath = (folder / "big.dib").string();
    source.SaveToFile(sourcePath);
    bool allEqual = true;
    std::vector<std::pair<std::string, TConversionOptions>> cases;
    for (int preset = 0; preset < static_cast<int>(TargetHeights.size()); ++preset)
        cases.emplace_back(PresetItems[size_t(preset)], Options(preset, 0));
    for (const int percent : {10, 80})
        cases.emplace_back("Reduce " + std::to_string(percent) + " %", Options(-1, percent));
    for (const auto& [name, options] : cases) {
        const TClock::time_point start = TClock::now();
        const std::string outputPath = ConvertFile(sourcePath, options).OutputPath;
        const double jobSeconds = SecondsSince(start);
        const TImageSize size = TargetSize({source.Width(), source.Height()}, options);
        const long long differences = CompareJobOutput(outputPath, resampler);
        std::printf("%-16s %5d x %-5d job %.2f s, %lld pixels differ from the plain sampler\n", name.c_str(),
                    size.Width, size.Height, jobSeconds, differences);
        allEqual = allEqual && differences == 0;
    }
    std::filesystem::remove_all(folder);
    return allEqual;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool verifyAll = argc > 1 && std::string(argv[1]) == "--verify-all";
    TBitmap source;
    FillRandom(source, SourceWidth, SourceHeight);
    TJobRaster job(source);
    const TImageSize reducedBy10 = TargetSize({SourceWidth, SourceHeight}, Options(-1, 10));
    Report("640x480 pixels", *job.Resampler, 640, 480);
    Report("Reduce 10 %", *job.Resampler, reducedBy10.Width, reducedBy10.Height);
    if (verifyAll && !VerifyEveryPreset(source, *job.Resampler))
        return 1;
    return 0;
}
