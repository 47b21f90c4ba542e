/*
 * Gathers the rectangles of an image that could not be read, then paints them white and shows the
 * warning. Report picks the way to paint from the bitmap's format and palette, and ends in Warn,
 * which can also be called alone.
 */
#include "imaging/damaged_areas.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/bitmap.h"
#include "platform/pixel_formats.h"
#include "platform/warning.h"

namespace {

std::optional<uint8_t> WhiteIndex(const TPalette& palette)
{
    for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i].Red == 255 && palette[i].Green == 255 && palette[i].Blue == 255)
            return uint8_t(i);
    return std::nullopt;
}

}  // namespace

void TDamagedAreas::Add(const TRect& area)
{
    if (area.Width() > 0 && area.Height() > 0) {
        FAreas.push_back(area);
        FDamaged = true;
    }
}

// An indexed bitmap keeps its format when its palette holds white, else it
// becomes 24 bits first.
void TDamagedAreas::Report(TBitmap& bitmap) const
{
    if (!FDamaged)
        return;
    const int bits = BitsPerPixel(bitmap.PixelFormat());
    std::optional<uint8_t> white = bits <= 8 ? WhiteIndex(bitmap.Palette()) : std::nullopt;
    if (!FAreas.empty() && bits <= 8 && !white)
        bitmap.SetPixelFormat(pf24bit);
    // Read again after the possible change to 24 bits: columns 10 up to 14 then fill 12 bytes from
    // byte 30.
    const size_t pixelBytes = size_t(BitsPerPixel(bitmap.PixelFormat())) / 8;
    for (const TRect& area : FAreas) {
        const int right = std::min(area.Right, bitmap.Width()), bottom = std::min(area.Bottom, bitmap.Height());
        // An area wholly right of the bitmap must not reach the fill, where right - area.Left
        // would be negative and become a huge size.
        for (int y = std::max(area.Top, 0); y < bottom && area.Left < right; ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            if (white)
                FillPackedIndex(row, area.Left, right, bits, *white);
            else
                std::memset(row + size_t(area.Left) * pixelBytes, 0xFF, size_t(right - area.Left) * pixelBytes);
        }
    }
    Warn();
}

void TDamagedAreas::Warn() const
{
    if (FDamaged)
        ShowWarning(FWarning);
}
