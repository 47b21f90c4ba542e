#pragma once
#include "app/conversion_options.h"
#include "platform/geometry.h"

// The size a W x H picture is written at. A computed height below 1 pixel
// becomes 1 before the width follows it, and a width below 1 becomes 1, so a
// reduced picture never loses a dimension.
TImageSize TargetSize(TImageSize source, const TConversionOptions& options);

// Whether the job reduces the picture: under the height rules only when both
// sides get smaller, under a bound when either does (a bound is a limit the
// output must keep).
inline bool NeedsReduction(TImageSize source, TImageSize target, const TConversionOptions& options = {})
{
    if (options.ChangeResolution && options.Bound != TSizeBound::None)
        return target.Width < source.Width || target.Height < source.Height;
    return target.Width < source.Width && target.Height < source.Height;
}
