#pragma once
// One colour channel laid over another by an 8-bit coverage, rounded to the
// nearest value: drawing and loading share it so that a transparent picture
// comes out the same either way.
#include <cstdint>

inline uint8_t Blend(uint8_t over, uint8_t under, unsigned alpha)
{
    return static_cast<uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}
