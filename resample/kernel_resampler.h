#pragma once
// The resampler that weighs the pixels around a position with a separable
// filter kernel, one kernel evaluation per tap in SampleAtFloat.
#include <memory>

#include "resample/bitmap32_resampler.h"
#include "resample/kernels.h"

// Weights are evaluated for every sample; tables of precomputed weights are
// not built.
enum TKernelMode { kmDynamic };

class TKernelResampler : public TBitmap32Resampler {
public:
    // With a box kernel, until a kernel of choice replaces it.
    explicit TKernelResampler(TBitmap32& raster);

    TCustomKernel& Kernel() { return *FKernel; }
    const TCustomKernel& Kernel() const { return *FKernel; }
    // The resampler owns the kernel from now on; none changes nothing.
    void SetKernel(std::unique_ptr<TCustomKernel> kernel);
    TKernelMode KernelMode() const { return kmDynamic; }

    float SupportWidth() const override { return FKernel->Radius(); }

    // Takes the raster's ClipRect and OuterColor for the series of samples.
    void BeginSampling() override;
    // Positions whose centre pixel lies outside the clip rectangle give the
    // outer colour; taps outside it weigh the outer colour in.
    TColor32 SampleAtFloat(float x, float y) override;

    // The raster's OuterColor as BeginSampling found it.
    TColor32 SamplingOuterColor() const { return FOuterColor; }

private:
    std::unique_ptr<TCustomKernel> FKernel;
    TColor32 FOuterColor = 0;
};

// A new kernel resampler with Kernel becomes the raster's resampler; the
// raster owns it.
TKernelResampler& AttachKernelResampler(TBitmap32& raster, std::unique_ptr<TCustomKernel> kernel);
