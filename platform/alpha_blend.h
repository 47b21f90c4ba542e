#pragma once
// One colour channel laid over another by an 8-bit coverage, rounded to the
// nearest value: drawing and loading share it so that a transparent picture
// comes out the same either way.
#include <cstdint>

inline uint8_t Blend(uint8_t over, uint8_t under, unsigned alpha)
{
    return static_cast<uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

// A straight-alpha pixel laid over another straight-alpha pixel: what shows
// through keeps the coverage it had, so a picture drawn onto a fully
// transparent bitmap arrives unchanged.
template <class TPixel>
TPixel ComposeOver(const TPixel& over, const TPixel& under)
{
    if (over.A == 255 || under.A == 0)
        return over;
    if (over.A == 0)
        return under;
    // Coverage of the result, times 255, and each channel weighted by it.
    const unsigned underShare = under.A * (255u - over.A);
    const unsigned total = over.A * 255u + underShare;
    const auto channel = [&](uint8_t o, uint8_t u) {
        return static_cast<uint8_t>((o * over.A * 255u + u * underShare + total / 2) / total);
    };
    return {channel(over.B, under.B), channel(over.G, under.G), channel(over.R, under.R),
            static_cast<uint8_t>((total + 127) / 255)};
}
