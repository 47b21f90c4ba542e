#pragma once
// Samplers answer the colour of a picture at fractional positions; the
// resamplers among them read a raster.
#include "resample/color32.h"
#include "resample/notifiable_persistent.h"

class TCustomSampler : public TNotifiablePersistent {
public:
    // The colour at column X, row Y, where pixel (i, j) has its centre at
    // (i, j). A series of samples runs between BeginSampling and EndSampling.
    virtual TColor32 SampleAtFloat(float x, float y) = 0;
    virtual void BeginSampling() {}
    virtual void EndSampling() {}
};

class TCustomResampler : public TCustomSampler {
public:
    // How far from a position, in pixels, the sampler reads.
    virtual float SupportWidth() const = 0;
};

// BeginSampling now, EndSampling when the scope ends, also through an
// exception.
class TSamplingScope {
public:
    explicit TSamplingScope(TCustomSampler& sampler) : FSampler(sampler) { FSampler.BeginSampling(); }
    ~TSamplingScope() { FSampler.EndSampling(); }
    TSamplingScope(const TSamplingScope&) = delete;
    TSamplingScope& operator=(const TSamplingScope&) = delete;

private:
    TCustomSampler& FSampler;
};
