// The horizontal pass in blocks of columns must give, bit for bit, the sums
// of each column filtered on its own: its taps in order, each weight times
// pixel added to a sum that starts at zero.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "resample/column_blocks.h"
#include "resample/lanczos_taps.h"

namespace {

// First holds offsets: column x owns the taps from First[x] up to but not including First[x + 1],
// so First needs targetWidth + 1 entries. Sources counts whole pixels, hence the factor channels
// to reach a sample.
std::vector<float> ColumnByColumn(const TAxisTaps& taps, int targetWidth, const std::vector<float>& pixels,
                                  int channels)
{
    std::vector<float> out(size_t(targetWidth) * channels);
    for (int x = 0; x < targetWidth; ++x)
        for (int c = 0; c < channels; ++c) {
            // The start at zero shows in the bits: a negative weight times a black pixel is -0.0,
            // and 0.0 + -0.0 is 0.0, while a sum begun with the first product could stay -0.0.
            float sum = 0.0f;
            for (int k = taps.First[size_t(x)]; k < taps.First[size_t(x) + 1]; ++k)
                sum += taps.Weights[size_t(k)] * pixels[size_t(taps.Sources[size_t(k)]) * channels + c];
            out[size_t(x) * channels + c] = sum;
        }
    return out;
}

TEST(ColumnBlocks, GiveTheSumsOfEachColumnFilteredOnItsOwn)
{
    struct TCase {
        int SourceWidth, TargetWidth;
    } cases[] = {
        {1, 1}, {9, 1}, {640, 639}, {640, 320}, {1000, 37}, {2000, 24}, {2000, 17}, {5000, 96}, {333, 100}, {64, 9},
    };
    std::mt19937 random(5);
    std::uniform_int_distribution<int> level(0, 255);
    for (const TCase& c : cases)
        for (const int channels : {3, 4}) {
            SCOPED_TRACE(std::to_string(c.SourceWidth) + " to " + std::to_string(c.TargetWidth) + ", " +
                         std::to_string(channels) + " channels");
            const TAxisTaps taps = AxisTaps(c.SourceWidth, c.TargetWidth);
            std::vector<float> pixels(size_t(c.SourceWidth) * channels);
            for (float& value : pixels)
                value = float(level(random));
            const TColumnBlocks blocks(taps, c.TargetWidth);
            // Filled with -1 so that a sample the filter leaves unwritten stands out.
            std::vector<float> out(size_t(c.TargetWidth) * channels, -1.0f);
            if (channels == 3)
                blocks.Filter3(pixels.data(), out.data());
            else
                blocks.Filter4(pixels.data(), out.data());
            const std::vector<float> expected = ColumnByColumn(taps, c.TargetWidth, pixels, channels);
            // Bytes are compared since == takes 0.0 and -0.0 for equal. A change in the order of
            // additions can show in the last bit alone.
            EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0);
        }
}

}  // namespace
