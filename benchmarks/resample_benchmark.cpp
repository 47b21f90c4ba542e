// Times the conversion job's reduction of a 4000 x 3000 picture to 640 x 480
// and to 90 % of its size, in source megabytes per second, against copying
// the source picture with memcpy.
#include <cstdio>
#include <random>

#include "benchmarks/throughput.h"
#include "platform/bitmap.h"
#include "resample/lanczos_reducer.h"

namespace {

// At three bytes a pixel the source takes 36 MB, the amount on which the rates are based.
constexpr int SourceWidth = 4000;
constexpr int SourceHeight = 3000;

void FillRandom(TBitmap& bitmap)
{
    // The fixed seed makes the picture the same on each run.
    std::mt19937 random(2024);
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(SourceWidth, SourceHeight);
    for (int y = 0; y < SourceHeight; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (size_t i = 0; i < size_t(SourceWidth) * 3; ++i)
            row[i] = static_cast<uint8_t>(random());
    }
}

// The target is set up outside the timed part. The rate counts source bytes whatever the target's
// size, so both reductions compare directly with the memcpy of the same source.
void Report(const char* name, const TBitmap& source, int width, int height, double memcpyRate)
{
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(width, height);
    const size_t sourceBytes = size_t(SourceWidth) * SourceHeight * 3;
    const double rate = MegabytesPerSecond(sourceBytes, [&] { ReduceWithLanczos3(source, target); });
    // The seconds are worked back from the rate: 36 MB at 90 MB/s print as 0.400 s.
    std::printf("%-16s %5d x %-5d %8.1f MB/s (%.3f s)  memcpy/reduction %6.1f\n", name, width, height, rate,
                sourceBytes / 1e6 / rate, memcpyRate / rate);
}

}  // namespace

int main()
{
    TBitmap source;
    FillRandom(source);
    const double memcpyRate = MemcpyMegabytesPerSecond(size_t(SourceWidth) * SourceHeight * 3);
    std::printf("memcpy of the source: %.1f MB/s\n", memcpyRate);
    Report("640x480 pixels", source, 640, 480, memcpyRate);
    // Multiplying first gives 3600 x 2700; in integers 9 / 10 alone would be 0.
    Report("90 % size", source, SourceWidth * 9 / 10, SourceHeight * 9 / 10, memcpyRate);
    return 0;
}
