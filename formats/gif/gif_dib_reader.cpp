/*
 * Hands out rows as blue, green, red bytes, from the bitmap itself or a reused buffer; the bitmap
 * must outlive the reader.
 */
#include "formats/gif/gif_dib_reader.h"

#include "platform/bitmap.h"

TDIBReader::TDIBReader(const TBitmap& bitmap) : FBitmap(bitmap)
{
    if (bitmap.PixelFormat() != pf24bit) {
        FPixels.resize(static_cast<size_t>(bitmap.Width()));
        FRow.resize(FPixels.size() * 3);
    }
}

const uint8_t* TDIBReader::Row(int y)
{
    if (FBitmap.PixelFormat() == pf24bit)
        return FBitmap.ScanLine(y);
    FBitmap.ReadRowBGRA(y, FPixels.data());
    uint8_t* out = FRow.data();
    // Only three channels are copied, as FRow has 3 bytes a pixel.
    for (const TBGRA& pixel : FPixels) {
        *out++ = pixel.B;
        *out++ = pixel.G;
        *out++ = pixel.R;
    }
    return FRow.data();
}
