/*
 * Samples by rounding each coordinate to a pixel index and testing it against the clip rectangle,
 * whose right and bottom edges are exclusive.
 */
#include "resample/nearest_resampler.h"

#include <cmath>

#include "resample/bitmap32.h"

namespace {

// Compared in double, so that no position converts to an out-of-range int.
bool NearestIndex(float position, int low, int high, int& index)
{
    const double nearest = std::floor(double{position} + 0.5);
    // Written as a negation so that NaN is refused as well. With low 0, -0.5 still gives index 0.
    if (!(nearest >= low && nearest < high))
        return false;
    index = static_cast<int>(nearest);
    return true;
}

}  // namespace

TColor32 TNearestResampler::SampleAtFloat(float x, float y)
{
    const TRect clip = SamplingClipRect();
    int column = 0;
    int row = 0;
    if (!NearestIndex(x, clip.Left, clip.Right, column) || !NearestIndex(y, clip.Top, clip.Bottom, row))
        return Raster().OuterColor();
    return *Raster().PixelAddress(column, row);
}
