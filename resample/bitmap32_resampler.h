#pragma once
// A resampler bound to one raster, which owns it.
#include "platform/geometry.h"
#include "resample/custom_sampler.h"

class TBitmap32;

// How a resampler treats positions near and beyond the raster's edges. Only
// the safe mode is built: taps outside the raster read its outer colour.
enum TPixelAccessMode { pamSafe };

class TBitmap32Resampler : public TCustomResampler {
public:
    // Does not attach itself: hand it to Raster.SetResampler.
    explicit TBitmap32Resampler(TBitmap32& raster) : FRaster(raster) {}

    TBitmap32& Raster() { return FRaster; }
    const TBitmap32& Raster() const { return FRaster; }
    TPixelAccessMode PixelAccessMode() const { return pamSafe; }

    // A change of the resampler is a change of its raster.
    void Changed() override;
    // Takes the raster's ClipRect for the series of samples.
    void BeginSampling() override;

    // The raster's ClipRect as BeginSampling found it, limited to the
    // raster's present size: a raster resized during a series of samples is
    // never read outside its pixels.
    TRect SamplingClipRect() const;

private:
    TBitmap32& FRaster;
    TRect FClipRect;
};
