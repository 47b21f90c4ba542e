/*
 * Plain values for rectangles, picture sizes and colours, with helpers that pack a colour into one
 * number and take it apart again.
 */
#pragma once
#include <cstdint>

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    // Right lies one past the last column: 2 to 5 is 3 wide. Swapped edges give a negative width.
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

// A picture's width and height in pixels.
struct TImageSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const TImageSize&) const = default;
};

// A colour as 0x00BBGGRR: red in the low byte.
using TColor = uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;

// The cast drops the bits above the low byte, so no mask is needed.
inline constexpr uint8_t RedOf(TColor c) { return static_cast<uint8_t>(c); }
inline constexpr uint8_t GreenOf(TColor c) { return static_cast<uint8_t>(c >> 8); }
inline constexpr uint8_t BlueOf(TColor c) { return static_cast<uint8_t>(c >> 16); }
inline constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
