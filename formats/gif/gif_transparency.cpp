/*
 * Prepares a bitmap with alpha for a format whose pixels are either shown or not. It draws the
 * picture onto a 24-bit bitmap for colour reduction, then picks one palette index for the pixels
 * whose alpha is too low and writes it into the indexed copy. Source and indexed bitmap must have
 * the same size, the first with four bytes per pixel and the second with one.
 */
#include "formats/gif/gif_transparency.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace {

using TUsage = std::array<size_t, 256>;

bool Covered(const TBitmap& source, int x, int y)
{
    // Alpha is the fourth byte of a pixel, so x = 2 reads byte 11 of the row.
    return source.ScanLine(y)[4 * static_cast<size_t>(x) + 3] >= GIFCoveredAlpha;
}

TUsage UsageOfCoveredPixels(const TBitmap& source, const TBitmap& indexed)
{
    TUsage usage{};
    for (int y = 0; y < indexed.Height(); ++y)
        for (int x = 0; x < indexed.Width(); ++x)
            if (Covered(source, x, y))
                ++usage[indexed.ScanLine(y)[x]];
    return usage;
}

// The entry nearest to Entry's colour among the others.
uint8_t NearestOtherEntry(const TPalette& palette, uint8_t entry)
{
    int best = entry == 0 ? 1 : 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < palette.size(); ++i) {
        if (i == entry)
            continue;
        const int dr = palette[i].Red - palette[entry].Red;
        const int dg = palette[i].Green - palette[entry].Green;
        const int db = palette[i].Blue - palette[entry].Blue;
        const int distance = dr * dr + dg * dg + db * db;
        // Strictly less, so among equally near colours the lowest index wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return static_cast<uint8_t>(best);
}

void ReplaceIndex(TBitmap& indexed, uint8_t from, uint8_t to)
{
    for (int y = 0; y < indexed.Height(); ++y)
        std::replace(indexed.ScanLine(y), indexed.ScanLine(y) + indexed.Width(), from, to);
}

}  // namespace

std::unique_ptr<TBitmap> ShownOverWhite(const TBitmap& source)
{
    auto shown = std::make_unique<TBitmap>();
    shown->SetPixelFormat(pf24bit);
    shown->SetSize(source.Width(), source.Height());
    shown->Canvas().Draw(0, 0, source);
    return shown;
}

uint8_t MarkUncoveredPixels(const TBitmap& source, TBitmap& indexed)
{
    const TUsage usage = UsageOfCoveredPixels(source, indexed);
    const size_t entries = std::min(indexed.Palette().size(), usage.size());
    // Takes the first of the least used entries; the search stops at the palette's end, so that
    // the index names an entry it has.
    const auto least = std::min_element(usage.begin(), usage.begin() + static_cast<ptrdiff_t>(entries));
    const auto transparent = static_cast<uint8_t>(least - usage.begin());
    // When covered pixels use every entry, those of the chosen one move to the nearest other
    // colour first; once the uncovered pixels carry that index, the two could not be told apart.
    if (*least > 0)
        ReplaceIndex(indexed, transparent, NearestOtherEntry(indexed.Palette(), transparent));
    for (int y = 0; y < indexed.Height(); ++y)
        for (int x = 0; x < indexed.Width(); ++x)
            if (!Covered(source, x, y))
                indexed.ScanLine(y)[x] = transparent;
    return transparent;
}
