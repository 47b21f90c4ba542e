#include "readers/alpha_over_white.h"

#include <cstddef>

#include "platform/alpha_blend.h"

void LayBGRAOverWhite(uint8_t* pixels, int count)
{
    for (int i = 0; i < count; ++i) {
        uint8_t* pixel = pixels + 4 * static_cast<ptrdiff_t>(i);
        for (int c = 0; c < 3; ++c)
            pixel[c] = Blend(pixel[c], 255, pixel[3]);
        pixel[3] = 255;
    }
}

void LayBGROverWhite(uint8_t* pixels, int count, const uint8_t* alpha, size_t alphaStep)
{
    for (int i = 0; i < count; ++i) {
        uint8_t* pixel = pixels + 3 * static_cast<ptrdiff_t>(i);
        const uint8_t coverage = alpha[static_cast<size_t>(i) * alphaStep];
        for (int c = 0; c < 3; ++c)
            pixel[c] = Blend(pixel[c], 255, coverage);
    }
}
