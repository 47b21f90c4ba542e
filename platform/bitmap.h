#pragma once
// The platform bitmap: a raster of 1, 4, 8, 15, 16, 24 or 32 bits per pixel
// with a palette for the indexed formats. Rows are stored bottom-up, each
// filled to a multiple of 4 bytes, exactly as in a Windows bitmap file, so the
// address of row y + 1 lies below that of row y.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphic.h"
#include "platform/pixel_buffer.h"
#include "platform/pixel_formats.h"

enum TTransparentMode { tmAuto, tmFixed };
// What the fourth byte of a 32-bit pixel means: nothing (the pixel is opaque),
// or straight, not premultiplied, alpha.
enum TAlphaFormat { afIgnored, afDefined };

// The largest pixel buffer a bitmap allocates; larger sizes fail with a
// message instead of exhausting memory.
inline constexpr size_t MaxBitmapBytes = size_t{2} << 30;

class TRowSink;

class TBitmap : public TGraphic {
    ZV_GRAPHIC_CLASS();

public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    // Resizing keeps the pixels that stay inside and makes new ones white.
    void SetWidth(int width) { SetSize(width, FHeight); }
    void SetHeight(int height) { SetSize(FWidth, height); }
    void SetSize(int width, int height);
    // Raises what SetSize raises for a size beyond the bitmap limit, without
    // allocating: for readers whose decoding library allocates first.
    static void CheckSizeFits(int width, int height, TPixelFormat format);
    // Back to an empty 0 x 0 picture without palette; the pixel format stays.
    void ReleaseImage();

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    // Converts the pixels that the bitmap holds; pfCustom is refused. Leaving
    // 32 bits drops the alpha format, not laying the pixels over anything.
    void SetPixelFormat(TPixelFormat format);

    // Only a 32-bit bitmap has alpha to define.
    TAlphaFormat AlphaFormat() const { return FAlphaFormat; }
    void SetAlphaFormat(TAlphaFormat format);
    bool HasAlpha() const { return FAlphaFormat == afDefined; }
    // Every pixel becomes fully transparent; for a bitmap with alpha.
    void ClearToTransparent();

    size_t RowSize() const { return FRowSize; }
    // Row y (0 is the top row); raises "Scan line index out of range".
    uint8_t* ScanLine(int y);
    const uint8_t* ScanLine(int y) const;
    // Address of row 1 minus that of row 0.
    ptrdiff_t RowDistance() const { return -static_cast<ptrdiff_t>(FRowSize); }
    // All rows, the bottom row first.
    const uint8_t* Bits() const { return FBits.data(); }

    const TPalette& Palette() const { return FPalette; }
    // Entries beyond 256 are dropped.
    void SetPalette(const TPalette& palette);

    TTransparentMode TransparentMode() const { return FTransparentMode; }
    void SetTransparentMode(TTransparentMode mode) { FTransparentMode = mode; }
    // With tmAuto the colour of the bottom-left pixel.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color);

    // Pixels Left to the end of row y become white (for the indexed formats
    // the palette entry nearest to white).
    void WhitenPixels(int y, int left);

    TColor PixelColor(int x, int y) const;
    // Row y as blue, green, red and alpha: 255 unless the bitmap has alpha.
    void ReadRowBGRA(int y, TBGRA* out) const;
    void WriteRowBGRA(int y, const TBGRA* in);

    TCanvas& Canvas();

    TRowSink* BitmapFileRowSink = nullptr;

    // With BitmapFileRowSink set, a bitmap file whose rows stand on their
    // own hands them over there instead of being held (see TRowSink).
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Assign(const TGraphic& source) override;
    void Draw(TCanvas& canvas, const TRect& rect) const override;
    bool GiveOpaquePixels(TBitmap& target) override;

private:
    void Reallocate(int width, int height, TPixelFormat format);
    void CopyBitmap(const TBitmap& source);

    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = pf24bit;
    size_t FRowSize = 0;
    TPixelBuffer FBits;
    TPalette FPalette;
    TTransparentMode FTransparentMode = tmAuto;
    TColor FTransparentColor = clWhite;
    TAlphaFormat FAlphaFormat = afIgnored;
    std::unique_ptr<TCanvas> FCanvas;
};
