#include "resample/color32.h"

#include <array>

namespace {

// The platform has no desktop colour scheme of its own, so system colours
// resolve to the classic scheme, by system colour index; unknown indexes are
// black.
constexpr std::array<TColor, 31> ClassicSystemColors = {
    RGBColor(212, 208, 200), RGBColor(58, 110, 165),  RGBColor(10, 36, 106),   RGBColor(128, 128, 128),
    RGBColor(212, 208, 200), RGBColor(255, 255, 255), RGBColor(0, 0, 0),       RGBColor(0, 0, 0),
    RGBColor(0, 0, 0),       RGBColor(255, 255, 255), RGBColor(212, 208, 200), RGBColor(212, 208, 200),
    RGBColor(128, 128, 128), RGBColor(10, 36, 106),   RGBColor(255, 255, 255), RGBColor(212, 208, 200),
    RGBColor(128, 128, 128), RGBColor(128, 128, 128), RGBColor(0, 0, 0),       RGBColor(212, 208, 200),
    RGBColor(255, 255, 255), RGBColor(64, 64, 64),    RGBColor(212, 208, 200), RGBColor(0, 0, 0),
    RGBColor(255, 255, 225), RGBColor(181, 181, 181), RGBColor(0, 0, 128),     RGBColor(166, 202, 240),
    RGBColor(192, 192, 192), RGBColor(49, 106, 197),  RGBColor(236, 233, 216),
};

constexpr TColor SystemColorFlag = 0x80000000;

TColor SystemColor(uint8_t index)
{
    return index < ClassicSystemColors.size() ? ClassicSystemColors[index] : clBlack;
}

}  // namespace

TColor32 Color32FromColor(TColor color)
{
    if (color & SystemColorFlag)
        color = SystemColor(static_cast<uint8_t>(color));
    return Color32(RedOf(color), GreenOf(color), BlueOf(color));
}
