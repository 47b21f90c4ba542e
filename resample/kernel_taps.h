#pragma once
// One direction of a kernel sample: the pixel the taps centre on, their
// integer weights, and which of them fall inside the raster, as the kernel
// resampler weighs them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "resample/color32.h"

class TCustomKernel;

// Weights live in fixed arrays of offsets -MaxTapRadius..MaxTapRadius.
inline constexpr int MaxTapRadius = 4;
using TTapWeights = std::array<int32_t, 2 * MaxTapRadius + 1>;

// Taps on either side of the centre: the kernel's radius rounded up, limited
// to 0..MaxTapRadius.
int TapRadius(const TCustomKernel& kernel);

// The weights of the offsets -R..R (R = TapRadius), by offset + MaxTapRadius,
// for a position Fraction (0 <= Fraction < 1) before the centre pixel: the
// kernel at offset + Fraction times 256, rounded half to even, with the
// centre weight corrected so that they sum to 256 exactly.
TTapWeights KernelWeights(const TCustomKernel& kernel, float fraction);

struct TKernelTaps {
    int Centre = 0;  // the smallest pixel index not below the position
    int Radius = 0;
    int Low = 0;  // the offsets whose pixels lie inside the clip range
    int High = -1;
    TTapWeights Weights{};

    int32_t Weight(int offset) const { return Weights[static_cast<size_t>(offset + MaxTapRadius)]; }
    bool Clipped() const { return Low != -Radius || High != Radius; }
};

// The taps of Position in the pixel range [ClipLow, ClipHigh); none when the
// centre lies outside ClipLow..ClipHigh (ClipHigh itself counts as inside,
// its taps then reach the range only from the left).
std::optional<TKernelTaps> KernelTaps(const TCustomKernel& kernel, float position, int clipLow, int clipHigh);

// The colour from channel totals of weight x weight x byte, in the order
// blue, green, red, alpha: back on the byte scale by a shift, which rounds
// negative totals down, and clamped, so that overshoot at hard edges never
// wraps.
inline TColor32 ColorFromTotals(const int32_t* totals)
{
    const auto channel = [totals](int index) { return static_cast<uint8_t>(std::clamp(totals[index] >> 16, 0, 255)); };
    return Color32(channel(2), channel(1), channel(0), channel(3));
}
