/*
 * Copies each stored pixel to the place where the orientation shows it. MappingOf reduces an
 * orientation to three flags, which OrientBitmap applies to the coordinates, transposing first and
 * mirroring afterwards. OrientBitmap releases its target before it reads the source, so the two
 * must be different bitmaps; OrientBitmapInPlace moves or copies the pixels to a temporary one for
 * that reason.
 */
#include "imaging/bitmap_orientation.h"

#include <cstring>
#include <vector>

#include "platform/bitmap.h"

namespace {

// Every orientation is a transposition, or none, followed by mirroring the
// result across either axis.
struct TPixelMapping {
    bool Transpose;
    bool MirrorColumns;
    bool MirrorRows;
};

TPixelMapping MappingOf(TOrientation orientation)
{
    switch (orientation) {
    case TOrientation::AsStored: return {false, false, false};
    case TOrientation::MirroredHorizontally: return {false, true, false};
    case TOrientation::Rotated180: return {false, true, true};
    case TOrientation::MirroredVertically: return {false, false, true};
    case TOrientation::Transposed: return {true, false, false};
    // Transposing leaves the top left pixel in place and mirroring the columns takes it to the top
    // right, a quarter turn clockwise.
    case TOrientation::Rotated90Clockwise: return {true, true, false};
    case TOrientation::Transversed: return {true, true, true};
    case TOrientation::Rotated90CounterClockwise: return {true, false, true};
    }
    // A value outside the enumeration is treated as AsStored.
    return {false, false, false};
}

}  // namespace

void OrientBitmap(const TBitmap& stored, TOrientation orientation, TBitmap& visible)
{
    const TPixelMapping mapping = MappingOf(orientation);
    const int width = mapping.Transpose ? stored.Height() : stored.Width();
    const int height = mapping.Transpose ? stored.Width() : stored.Height();
    // Alpha turns with the colours; every other layout is turned as 24 bits.
    const bool withAlpha = stored.HasAlpha();
    const size_t pixelBytes = withAlpha ? 4 : 3;
    // The widened copy is 24-bit and passes this test, so the call repeats only once, and the
    // stored bitmap stays unchanged.
    if (!withAlpha && stored.PixelFormat() != pf24bit) {
        TBitmap widened;
        widened.Assign(stored);
        widened.SetPixelFormat(pf24bit);
        OrientBitmap(widened, orientation, visible);
        return;
    }
    visible.ReleaseImage();
    visible.SetPixelFormat(withAlpha ? pf32bit : pf24bit);
    visible.SetAlphaFormat(stored.AlphaFormat());
    visible.SetSize(width, height);

    std::vector<uint8_t*> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = visible.ScanLine(y);
    for (int storedY = 0; storedY < stored.Height(); ++storedY) {
        const uint8_t* pixel = stored.ScanLine(storedY);
        for (int storedX = 0; storedX < stored.Width(); ++storedX, pixel += pixelBytes) {
            // For a stored 4 by 3 picture turned clockwise, pixel (1, 0) transposes to (0, 1) and,
            // with the new width of 3, is mirrored to (2, 1).
            int x = mapping.Transpose ? storedY : storedX;
            int y = mapping.Transpose ? storedX : storedY;
            if (mapping.MirrorColumns)
                x = width - 1 - x;
            if (mapping.MirrorRows)
                y = height - 1 - y;
            std::memcpy(rows[static_cast<size_t>(y)] + static_cast<size_t>(x) * pixelBytes, pixel, pixelBytes);
        }
    }
}

void OrientBitmapInPlace(TBitmap& picture, TOrientation orientation)
{
    // Leaves the pixel format alone too, whereas OrientBitmap would widen an indexed picture to 24
    // bits.
    if (orientation == TOrientation::AsStored)
        return;
    TBitmap stored;
    if (!picture.GiveOpaquePixels(stored))
        stored.Assign(picture);
    OrientBitmap(stored, orientation, picture);
}
