// Rows per second of the colour manager's row conversion for the layouts
// most files use, against a plain memcpy of the same source bytes.
//   build/benchmarks/convert_scanline_benchmark [WIDTH] [ROWS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "imaging/color_manager.h"

namespace {

using TClock = std::chrono::steady_clock;

// Reads the clock only around the whole loop, so its cost does not weigh on single rows.
// Conversion and memcpy both pass through std::function and bear the same call overhead.
double RowsPerSecond(int rows, const std::function<void()>& convertRow)
{
    const auto start = TClock::now();
    for (int i = 0; i < rows; ++i)
        convertRow();
    const std::chrono::duration<double> elapsed = TClock::now() - start;
    return rows / elapsed.count();
}

struct TCase {
    const char* Name;
    TColorModel Source, Target;
    // Bits count per sample and samples per pixel, so 8 and 3 make a 24-bit pixel.
    uint8_t SourceBits, SourceSamples, TargetBits, TargetSamples;
    // Rounds up to whole bytes: 4000 one-bit pixels take 500 bytes, 4001 take 501.
    size_t SourceRowBytes(uint32_t width) const { return (size_t(width) * SourceBits * SourceSamples + 7) / 8; }
    size_t TargetRowBytes(uint32_t width) const { return (size_t(width) * TargetBits * TargetSamples + 7) / 8; }
};

}  // namespace

int main(int argc, char** argv)
{
    const uint32_t width = argc > 1 ? uint32_t(std::atoi(argv[1])) : 4000;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 20000;
    const TCase cases[] = {
        {"8-bit RGB to BGR", clrRGB, clrBGR, 8, 3, 8, 3},
        {"16-bit RGB to BGR", clrRGB, clrBGR, 16, 3, 8, 3},
        {"1-bit gray to 8-bit gray", clrGray, clrGray, 1, 1, 8, 1},
    };
    // The fixed seed gives the same source bytes on each run with the same width.
    std::mt19937 random(7);
    std::printf("%u pixels per row, %d rows\n", width, rows);
    for (const TCase& c : cases) {
        std::vector<uint8_t> source(c.SourceRowBytes(width));
        for (uint8_t& byte : source)
            byte = uint8_t(random());
        // The copy has the size of the source, not of the target: for 16-bit RGB at 4000 pixels
        // memcpy moves 24000 bytes, while the conversion writes 12000.
        std::vector<uint8_t> target(c.TargetRowBytes(width)), copy(source.size());
        // A new manager for each case carries no settings over from the previous one; both layouts
        // are set before the first row is converted.
        TColorManager manager;
        manager.SetSourceModel(c.Source);
        manager.SetTargetModel(c.Target);
        manager.SetSourceSampleBits(c.SourceBits);
        manager.SetSourceSampleCount(c.SourceSamples);
        manager.SetTargetSampleBits(c.TargetBits);
        manager.SetTargetSampleCount(c.TargetSamples);
        const double converted =
            RowsPerSecond(rows, [&] { manager.ConvertScanline({source.data()}, target.data(), width, 0xFF); });
        const double copied = RowsPerSecond(rows, [&] {
            std::memcpy(copy.data(), source.data(), source.size());
            // Emits no instruction but tells the compiler that the buffer may be read here, so it
            // cannot drop copies whose result is otherwise unused.
            asm volatile("" : : "r"(copy.data()) : "memory");
        });
        std::printf("%-26s %10.0f rows/s   memcpy %10.0f rows/s   ratio %.3f\n", c.Name, converted, copied,
                    converted / copied);
    }
}
