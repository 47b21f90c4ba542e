/*
 * Restores rows stored as differences and flattens pixels with alpha onto white.
 * UndoHorizontalPredictor rebuilds samples in place as running sums from the left. The two Lay
 * functions send each colour through OverWhite and hand the lowest alpha of the call to
 * NoteCoverage, except that BGRA pixels of kind None are left untouched and unreported.
 */
#include "readers/tiff_rows.h"

#include <algorithm>
#include <cstddef>

#include "imaging/reader_base.h"
#include "platform/conversion_notes.h"
#include "platform/alpha_blend.h"

namespace {

uint8_t OverWhite(uint8_t colour, uint8_t alpha, TAlphaKind kind)
{
    // The colour already carries its alpha, so only white's share is added: 100 at alpha 128 gives
    // 100 + 127 = 227. The cap catches colours larger than their alpha.
    if (kind == TAlphaKind::Associated)
        return uint8_t(std::min(255, colour + 255 - alpha));
    return Blend(colour, 255, alpha);
}

uint16_t Load16(const uint8_t* p, bool bigEndian)
{
    return uint16_t(bigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
}

void Store16(uint8_t* p, uint16_t value, bool bigEndian)
{
    p[bigEndian ? 0 : 1] = uint8_t(value >> 8);
    p[bigEndian ? 1 : 0] = uint8_t(value);
}

}  // namespace

void UndoHorizontalPredictor(uint8_t* row, uint32_t width, uint32_t samplesPerPixel, uint32_t bitsPerSample,
                             bool bigEndian)
{
    // A single pixel has no left neighbour, and at width 0 the width - 1 below would wrap round.
    if (width < 2)
        return;
    const size_t samples = size_t{width} * samplesPerPixel;
    if (bitsPerSample == 8) {
        switch (samplesPerPixel) {
        case 1: DOzeriduZoDezazov::UndoHorizontalDifference8<1>(row, width - 1); break;
        case 3: DOzeriduZoDezazov::UndoHorizontalDifference8<3>(row, width - 1); break;
        case 4: DOzeriduZoDezazov::UndoHorizontalDifference8<4>(row, width - 1); break;
        default:
            for (size_t i = samplesPerPixel; i < samples; ++i)
                row[i] = uint8_t(row[i] + row[i - samplesPerPixel]);
        }
    } else if (bitsPerSample == 16) {
        // Ascending order matters, as the left sample must already be restored. Sums wrap at
        // 65536, and the carry crosses bytes, hence whole values in file order.
        for (size_t i = samplesPerPixel; i < samples; ++i) {
            const uint16_t left = Load16(row + 2 * (i - samplesPerPixel), bigEndian);
            Store16(row + 2 * i, uint16_t(Load16(row + 2 * i, bigEndian) + left), bigEndian);
        }
    }
}

void LayBGRAOverWhite(uint8_t* pixels, uint32_t count, TAlphaKind kind)
{
    if (kind == TAlphaKind::None)
        return;
    uint8_t lowest = 255;
    for (uint32_t x = 0; x < count; ++x, pixels += 4) {
        // Must be read before the alpha is overwritten with 255.
        lowest = std::min(lowest, pixels[3]);
        for (int c = 0; c < 3; ++c)
            pixels[c] = OverWhite(pixels[c], pixels[3], kind);
        pixels[3] = 255;
    }
    NoteCoverage(lowest);
}

void LayGrayOverWhite(const uint8_t* gray, const uint8_t* alpha, uint32_t stride, uint32_t count, TAlphaKind kind,
                      uint8_t* target)
{
    uint8_t lowest = 255;
    for (uint32_t x = 0; x < count; ++x) {
        lowest = std::min(lowest, alpha[size_t{x} * stride]);
        target[x] = OverWhite(gray[size_t{x} * stride], alpha[size_t{x} * stride], kind);
    }
    NoteCoverage(lowest);
}
