#pragma once
// Walking the pixels of one row for the colour manager's row routines.
#include <cstddef>
#include <cstdint>

#include "imaging/color_manager.h"

// Calls Body(x) for every target pixel x whose bit is set in the mask: the
// mask's bit 7 stands for pixel 0, and the pattern repeats every 8 pixels.
template <class Body>
inline void ForEachMaskedPixel(uint32_t count, uint8_t mask, Body&& body)
{
    if (mask == 0xFF) {
        for (uint32_t x = 0; x < count; ++x)
            body(x);
        return;
    }
    for (uint32_t x = 0; x < count; ++x)
        if (mask & (0x80 >> (x & 7)))
            body(x);
}

// Bytes between target pixels.
inline int TargetStep(const TColorManager& m)
{
    return m.TargetFlags.Contains(cvAlpha) ? 4 : 3;
}

// Reads the colour samples of one pixel at a time from interleaved samples
// or from planes; Step is the distance between pixels in samples.
template <typename TSample>
struct TPixelCursor {
    const TSample* Planes[5];
    size_t Offsets[5];
    size_t Step;

    TPixelCursor(const TSourcePlanes& source, int samplesPerPixel, bool planar)
    {
        for (size_t s = 0; s < 5; ++s) {
            const bool own = planar && s < source.Count();
            Planes[s] = static_cast<const TSample*>(own ? source[s] : source[0]);
            Offsets[s] = planar ? 0 : s;
        }
        Step = planar ? 1 : static_cast<size_t>(samplesPerPixel);
    }
    TSample Get(size_t s, size_t pixel) const { return Planes[s][pixel * Step + Offsets[s]]; }
};
