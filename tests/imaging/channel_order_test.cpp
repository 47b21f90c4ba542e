// Red and blue change places in every three-byte pixel, for rows of every
// length around the four-pixel steps, into another row and in place, and
// not a byte beyond the row is touched.
#include <gtest/gtest.h>

#include <vector>

#include "imaging/channel_order.h"

namespace {

TEST(ChannelOrder, ReversesEveryPixelAndNothingBeyondTheRow)
{
    for (const size_t pixels : {0, 1, 2, 5, 6, 7, 9, 10, 11, 12, 13, 17, 1001}) {
        SCOPED_TRACE(pixels);
        std::vector<uint8_t> rgb(3 * pixels);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = uint8_t(i * 7 + 1);
        std::vector<uint8_t> expected = rgb;
        for (size_t i = 0; i < pixels; ++i)
            std::swap(expected[3 * i], expected[3 * i + 2]);
        // One guard byte on each side of the output.
        std::vector<uint8_t> out(rgb.size() + 2, 0xAB);
        ReverseTriples(rgb.data(), out.data() + 1, pixels);
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end() - 1), expected);
        EXPECT_EQ(out.front(), 0xAB);
        EXPECT_EQ(out.back(), 0xAB);
        ReverseTriples(rgb.data(), rgb.data(), pixels);
        EXPECT_EQ(rgb, expected);
    }
}

}  // namespace
