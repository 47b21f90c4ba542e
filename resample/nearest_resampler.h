#pragma once
// The raster's default resampler: the pixel whose centre is nearest.
#include "resample/bitmap32_resampler.h"

class TNearestResampler : public TBitmap32Resampler {
public:
    using TBitmap32Resampler::TBitmap32Resampler;

    // Halfway positions go to the right and down; positions outside the clip
    // rectangle give the raster's outer colour.
    TColor32 SampleAtFloat(float x, float y) override;
    float SupportWidth() const override { return 0; }
};
