/*
 * Collects the rectangles of an image that got no data and, when asked to report, paints them
 * white and shows one warning.
 */
#include "readers/tiff_damage.h"

#include <algorithm>
#include <cstring>

#include "platform/bitmap.h"
#include "platform/warning.h"

namespace {

constexpr const char* SDamagedTIFF =
    "The TIF/TIFF file is damaged or cut short: the parts of the image it does not hold are left white.";

}  // namespace

void TDamagedAreas::Add(const TRect& area)
{
    // Empty rectangles are ignored and do not count as damage.
    if (area.Width() > 0 && area.Height() > 0) {
        FAreas.push_back(area);
        FDamaged = true;
    }
}

void TDamagedAreas::Report(TBitmap& bitmap) const
{
    if (!FDamaged)
        return;
    // Bytes of 0xFF are sure to be white only with 24 or 32 bits per pixel; in a palette image
    // they would be an index.
    if (!FAreas.empty() && bitmap.PixelFormat() != pf24bit && bitmap.PixelFormat() != pf32bit)
        bitmap.SetPixelFormat(pf24bit);
    const size_t pixelBytes = bitmap.PixelFormat() == pf32bit ? 4 : 3;
    for (const TRect& area : FAreas) {
        const int right = std::min(area.Right, bitmap.Width()), bottom = std::min(area.Bottom, bitmap.Height());
        for (int y = std::max(area.Top, 0); y < bottom; ++y)
            if (area.Left < right)
                std::memset(bitmap.ScanLine(y) + size_t(area.Left) * pixelBytes, 0xFF,
                            size_t(right - area.Left) * pixelBytes);
    }
    ShowWarning(SDamagedTIFF);
}
