/*
 * Computes the source position of each output pixel in a reduction; 10 to 4 gives -0.5, 2, 4.5 and
 * 7.
 */
#include "resample/reduction_grid.h"

#include <algorithm>

float ReductionScale(int sourceSize, int targetSize)
{
    return static_cast<float>(static_cast<double>(sourceSize) / targetSize);
}

std::vector<float> ReductionPositions(int sourceSize, int targetSize)
{
    const double scale = ReductionScale(sourceSize, targetSize);
    std::vector<float> positions;
    // A negative size would otherwise become a huge size_t.
    positions.reserve(static_cast<size_t>(std::max(targetSize, 0)));
    for (int i = 0; i < targetSize; ++i)
        positions.push_back(static_cast<float>(i * scale - 0.5));
    return positions;
}
