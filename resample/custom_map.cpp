/*
 * Keeps a map's size: a request is clamped to zero or more, and only a real change runs ApplySize,
 * Changed and OnResize, in that order.
 */
#include "resample/custom_map.h"

#include <algorithm>

bool TCustomMap::SetDimensions(int newWidth, int newHeight)
{
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    if (newWidth == FWidth && newHeight == FHeight)
        return false;
    // The members go by reference, so an override that throws decides which size remains.
    ApplySize(FWidth, FHeight, newWidth, newHeight);
    Changed();
    NotifyResize();
    return true;
}

void TCustomMap::ApplySize(int& width, int& height, int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
}

void TCustomMap::NotifyResize()
{
    if (OnResize)
        OnResize(*this);
}
