#pragma once
// The colour of the 32-bit raster: alpha, red, green and blue in one unsigned
// 32-bit value, so that in memory a pixel reads blue, green, red, alpha.
// Colour is not premultiplied by alpha.
#include <cstdint>

#include "platform/geometry.h"

using TColor32 = uint32_t;

inline constexpr TColor32 Color32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
{
    return (TColor32{alpha} << 24) | (TColor32{red} << 16) | (TColor32{green} << 8) | blue;
}

inline constexpr uint8_t AlphaComponent(TColor32 c) { return static_cast<uint8_t>(c >> 24); }
inline constexpr uint8_t RedComponent(TColor32 c) { return static_cast<uint8_t>(c >> 16); }
inline constexpr uint8_t GreenComponent(TColor32 c) { return static_cast<uint8_t>(c >> 8); }
inline constexpr uint8_t BlueComponent(TColor32 c) { return static_cast<uint8_t>(c); }

// Red, green and blue of C; alpha is ignored.
inline constexpr void SplitColor32(TColor32 c, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    red = RedComponent(c);
    green = GreenComponent(c);
    blue = BlueComponent(c);
}

// A platform colour (0x00BBGGRR) as an opaque TColor32. A platform colour
// with the top bit set names a system colour by the index in its low byte
// and stands for that colour.
TColor32 Color32FromColor(TColor color);
