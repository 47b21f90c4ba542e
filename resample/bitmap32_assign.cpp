// How a platform picture becomes the raster's pixels.
#include <algorithm>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "resample/bitmap32.h"

namespace {

TColor32 Color32FromBGRA(const TBGRA& pixel)
{
    return Color32(pixel.R, pixel.G, pixel.B, pixel.A);
}

// A 32-bit bitmap brings its own alpha; every other format is opaque.
void CopyBitmapRow(const TBitmap& source, int y, std::vector<TBGRA>& buffer, TColor32* target)
{
    source.ReadRowBGRA(y, buffer.data());
    const uint8_t* stored = source.ScanLine(y);
    const bool ownAlpha = source.PixelFormat() == pf32bit;
    for (int x = 0; x < source.Width(); ++x) {
        TBGRA pixel = buffer[static_cast<size_t>(x)];
        if (ownAlpha)
            pixel.A = stored[4 * x + 3];
        target[x] = Color32FromBGRA(pixel);
    }
}

// Pixels of the transparent colour become see-through and keep their colour.
void ClearAlphaOfColor(TBitmap32& raster, TColor32 key)
{
    for (int y = 0; y < raster.Height(); ++y) {
        TColor32* row = raster.RowAddress(y);
        for (int x = 0; x < raster.Width(); ++x)
            if ((row[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
                row[x] &= 0x00FFFFFF;
    }
}

void CopyFromBitmap(const TBitmap& source, TBitmap32& raster)
{
    std::vector<TBGRA> buffer(static_cast<size_t>(source.Width()));
    for (int y = 0; y < raster.Height(); ++y)
        CopyBitmapRow(source, y, buffer, raster.RowAddress(y));
    if (source.PixelFormat() != pf32bit)
        raster.ResetAlpha(255);
    if (source.Transparent())
        ClearAlphaOfColor(raster, Color32FromColor(source.TransparentColor()));
}

// The platform draws only onto its own bitmaps, so the picture is drawn onto
// a black one, once, as the raster's fresh surface would start: areas the
// picture leaves transparent stay black.
void CopyFromDrawing(const TGraphic& source, TBitmap32& raster)
{
    TBitmap surface;
    surface.SetPixelFormat(pf24bit);
    surface.SetSize(raster.Width(), raster.Height());
    for (int y = 0; y < surface.Height(); ++y)
        std::fill_n(surface.ScanLine(y), surface.RowSize(), uint8_t{0});
    surface.Canvas().StretchDraw({0, 0, raster.Width(), raster.Height()}, source);

    std::vector<TBGRA> buffer(static_cast<size_t>(surface.Width()));
    for (int y = 0; y < raster.Height(); ++y) {
        surface.ReadRowBGRA(y, buffer.data());
        TColor32* row = raster.RowAddress(y);
        for (int x = 0; x < raster.Width(); ++x)
            row[x] = Color32FromBGRA(buffer[static_cast<size_t>(x)]);
    }
    raster.ResetAlpha(255);
}

void CopyFromGraphic(const TGraphic& source, TBitmap32& raster)
{
    raster.SetDimensions(source.Width(), source.Height());
    if (raster.IsEmpty())
        return;
    if (InheritsFrom(source.ClassType(), TBitmap::StaticClass()))
        CopyFromBitmap(static_cast<const TBitmap&>(source), raster);
    else
        CopyFromDrawing(source, raster);
}

}  // namespace

void TBitmap32::Assign(const TGraphic* source)
{
    BeginUpdate();
    try {
        if (source)
            CopyFromGraphic(*source, *this);
        else
            SetDimensions(0, 0);
    } catch (...) {
        EndUpdate();
        Changed();
        throw;
    }
    EndUpdate();
    Changed();
}
