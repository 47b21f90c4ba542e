/*
 * Turns a position into a centre pixel, integer weights around it and the range of offsets inside
 * a clip range. KernelTaps finds the centre and fraction and has KernelWeights evaluate the
 * kernel. Both take their reach from TapRadius, so weights and offsets agree.
 */
#include "resample/kernel_taps.h"

#include <cmath>

#include "resample/kernels.h"

int TapRadius(const TCustomKernel& kernel)
{
    const float kernelRadius = kernel.Radius();
    // Written as a negation so that NaN also gives 0.
    if (!(kernelRadius > 0))
        return 0;
    return static_cast<int>(std::min(std::ceil(kernelRadius), float{MaxTapRadius}));
}

TTapWeights KernelWeights(const TCustomKernel& kernel, float fraction)
{
    const int radius = TapRadius(kernel);
    TTapWeights weights{};
    int32_t sum = 0;
    for (int offset = -radius; offset <= radius; ++offset) {
        const float distance = static_cast<float>(offset) + fraction;
        const int32_t weight = static_cast<int32_t>(std::nearbyint(kernel.Evaluate(distance) * 256.0f));
        weights[static_cast<size_t>(offset + MaxTapRadius)] = weight;
        sum += weight;
    }
    // A box kernel at fraction 0.5 gives 256 at offsets -1 and 0, a sum of 512; the centre drops
    // to 0 and the left pixel takes all.
    weights[MaxTapRadius] -= sum - 256;
    return weights;
}

std::optional<TKernelTaps> KernelTaps(const TCustomKernel& kernel, float position, int clipLow, int clipHigh)
{
    const int radius = TapRadius(kernel);
    // Compared in double, so that no position converts to an out-of-range int.
    const double centre = std::ceil(double{position});
    if (!(centre >= clipLow && centre <= clipHigh))
        return std::nullopt;
    TKernelTaps taps;
    taps.Centre = static_cast<int>(centre);
    taps.Radius = radius;
    // Position 0.25 in the range 0 to 10 with radius 3 has centre 1 and fraction 0.75, so Low is
    // -1 and High is 3.
    taps.Low = std::max(clipLow - taps.Centre, -radius);
    taps.High = std::min(clipHigh - taps.Centre - 1, radius);
    const float fraction = static_cast<float>(centre - double{position});
    taps.Weights = KernelWeights(kernel, fraction);
    return taps;
}
