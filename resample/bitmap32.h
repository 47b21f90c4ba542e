#pragma once
// The 32-bit raster: Width x Height TColor32 pixels, rows top to bottom with
// no gap between them. A source picture is copied in with Assign and read at
// fractional positions through the raster's resampler.
#include <cstddef>
#include <memory>

#include "platform/geometry.h"
#include "resample/color32.h"
#include "resample/custom_map.h"

class TCustomResampler;
class TGraphic;

class TBitmap32 : public TCustomMap {
public:
    // Empty, with a nearest-pixel resampler.
    TBitmap32();
    ~TBitmap32() override;

    bool IsEmpty() const override { return !FPixels || TCustomMap::IsEmpty(); }

    // Makes the raster a copy of Source: a platform bitmap pixel by pixel, any
    // other picture as it draws itself; none leaves the raster 0 x 0.
    void Assign(const TGraphic* source);

    // Sets the alpha of every pixel and keeps the colour.
    void ResetAlpha(uint8_t alpha = 255);

    // Neither checks its arguments.
    TColor32* PixelAddress(int x, int y) { return RowAddress(y) + x; }
    const TColor32* PixelAddress(int x, int y) const { return RowAddress(y) + x; }
    TColor32* RowAddress(int y) { return FPixels.get() + static_cast<ptrdiff_t>(y) * Width(); }
    const TColor32* RowAddress(int y) const { return FPixels.get() + static_cast<ptrdiff_t>(y) * Width(); }

    // (0, 0, Width, Height) after every size change.
    const TRect& ClipRect() const { return FClipRect; }

    // The colour of every position outside ClipRect.
    TColor32 OuterColor() const { return FOuterColor; }
    void SetOuterColor(TColor32 color) { FOuterColor = color; }

    TCustomResampler& Resampler() { return *FResampler; }
    const TCustomResampler& Resampler() const { return *FResampler; }
    // The raster owns the resampler from now on and releases the previous
    // one; none changes nothing.
    void SetResampler(std::unique_ptr<TCustomResampler> resampler);

protected:
    // Fails with EOutOfMemory "Can't allocate the DIB handle" and leaves the
    // raster 0 x 0.
    void ApplySize(int& width, int& height, int newWidth, int newHeight) override;

private:
    std::unique_ptr<TColor32[]> FPixels;
    TRect FClipRect;
    TColor32 FOuterColor = 0;
    std::unique_ptr<TCustomResampler> FResampler;
};
