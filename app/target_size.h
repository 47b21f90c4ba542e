#pragma once
#include "app/conversion_options.h"
#include "platform/geometry.h"

// The size a W x H picture is written at. A computed height below 1 pixel
// becomes 1 before the width follows it, and a width below 1 becomes 1, so a
// reduced picture never loses a dimension.
TImageSize TargetSize(TImageSize source, const TConversionOptions& options);

// Whether the job reduces the picture: only when both sides get smaller.
inline bool NeedsReduction(TImageSize source, TImageSize target)
{
    return target.Width < source.Width && target.Height < source.Height;
}
