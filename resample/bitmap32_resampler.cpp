/*
 * Passes Changed on to the raster and limits sampling to the clip rectangle BeginSampling last
 * copied, cut to the raster's current size.
 */
#include "resample/bitmap32_resampler.h"

#include <algorithm>

#include "resample/bitmap32.h"

void TBitmap32Resampler::Changed()
{
    FRaster.Changed();
}

void TBitmap32Resampler::BeginSampling()
{
    FClipRect = FRaster.ClipRect();
}

TRect TBitmap32Resampler::SamplingClipRect() const
{
    return {std::max(FClipRect.Left, 0), std::max(FClipRect.Top, 0), std::min(FClipRect.Right, FRaster.Width()),
            std::min(FClipRect.Bottom, FRaster.Height())};
}
