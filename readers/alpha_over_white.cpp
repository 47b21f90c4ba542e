/*
 * Blends rows of pixels over white in place and reports the lowest alpha met in each call through
 * NoteCoverage. Storing a row either copies it with its alpha or blends it first and then drops
 * the fourth byte.
 */
#include "readers/alpha_over_white.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/alpha_blend.h"
#include "platform/conversion_notes.h"

void LayBGRAOverWhite(uint8_t* pixels, int count)
{
    uint8_t lowest = 255;
    for (int i = 0; i < count; ++i) {
        uint8_t* pixel = pixels + 4 * static_cast<ptrdiff_t>(i);
        lowest = std::min(lowest, pixel[3]);
        for (int c = 0; c < 3; ++c)
            pixel[c] = Blend(pixel[c], 255, pixel[3]);
        pixel[3] = 255;
    }
    NoteCoverage(lowest);
}

void LayBGROverWhite(uint8_t* pixels, int count, const uint8_t* alpha, size_t alphaStep)
{
    // Starts at full coverage, so a call with no pixels reports 255, the same as an opaque row.
    uint8_t lowest = 255;
    for (int i = 0; i < count; ++i) {
        uint8_t* pixel = pixels + 3 * static_cast<ptrdiff_t>(i);
        const uint8_t coverage = alpha[static_cast<size_t>(i) * alphaStep];
        lowest = std::min(lowest, coverage);
        for (int c = 0; c < 3; ++c)
            pixel[c] = Blend(pixel[c], 255, coverage);
    }
    NoteCoverage(lowest);
}

void StoreBGRAPixels(uint8_t* pixels, int count, uint8_t* target, bool targetHasAlpha)
{
    if (targetHasAlpha) {
        std::memcpy(target, pixels, 4 * static_cast<size_t>(count));
        return;
    }
    // Blending changes the caller's source row as well; its original colours and alpha are gone
    // afterwards.
    LayBGRAOverWhite(pixels, count);
    for (int x = 0; x < count; ++x)
        std::memcpy(target + 3 * static_cast<ptrdiff_t>(x), pixels + 4 * static_cast<ptrdiff_t>(x), 3);
}
