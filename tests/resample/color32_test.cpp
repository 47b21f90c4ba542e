#include "resample/color32.h"

#include <gtest/gtest.h>

namespace {

TEST(Color32, FromPlatformColorSwapsRedAndBlueAndIsOpaque)
{
    struct Case {
        TColor Color;
        TColor32 Expected;
    };
    const Case cases[] = {
        {RGBColor(0x12, 0x34, 0x56), 0xFF123456},
        {clRed, 0xFFFF0000},
        {clBlack, 0xFF000000},
        // System colours of the classic scheme: window background, button
        // face; an index beyond the scheme is black.
        {0x80000005, 0xFFFFFFFF},
        {0x8000000F, Color32(212, 208, 200)},
        {0x800000FF, 0xFF000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Color32FromColor(c.Color), c.Expected) << std::hex << c.Color;
}

TEST(Color32, SplitIgnoresAlpha)
{
    uint8_t red = 0, green = 0, blue = 0;
    SplitColor32(0x80A0B0C0, red, green, blue);
    EXPECT_EQ(red, 0xA0);
    EXPECT_EQ(green, 0xB0);
    EXPECT_EQ(blue, 0xC0);
}

}  // namespace
