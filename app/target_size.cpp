#include "app/target_size.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

int64_t TargetHeight(int64_t height, const TConversionOptions& options)
{
    if (!options.UseCustomOptions)
        return TargetHeights.at(static_cast<size_t>(options.PresetIndex));
    if (options.Reduce)
        return (100 - options.ReducePercent) * height / 100;
    if (options.FixHeight)
        return options.FixedHeight;
    return height;
}

int AtLeastOnePixel(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, 1, INT32_MAX));
}

// The largest size of the picture's shape inside the bound: each side is
// taken from the one the bound limits, the other follows it as the height
// rules' width follows their height. A picture inside the bound keeps its size.
TImageSize BoundedSize(TImageSize source, const TConversionOptions& options)
{
    const bool portrait = source.Height > source.Width;
    int64_t maxWidth = options.BoundWidth;
    int64_t maxHeight = INT32_MAX;
    if (options.Bound == TSizeBound::Box)
        maxHeight = options.BoundHeight;
    else if (options.Bound == TSizeBound::LongEdge && portrait)
        std::swap(maxWidth, maxHeight);
    if (source.Width <= maxWidth && source.Height <= maxHeight)
        return source;
    // Width-bound when the picture is wider than the bound's shape.
    if (int64_t{source.Width} * maxHeight > maxWidth * source.Height)
        return {AtLeastOnePixel(maxWidth), AtLeastOnePixel(maxWidth * source.Height / source.Width)};
    return {AtLeastOnePixel(maxHeight * source.Width / source.Height), AtLeastOnePixel(maxHeight)};
}

}  // namespace

TImageSize TargetSize(TImageSize source, const TConversionOptions& options)
{
    if (!options.ChangeResolution || source.Width <= 0 || source.Height <= 0)
        return source;
    if (options.Bound != TSizeBound::None)
        return BoundedSize(source, options);
    // 64-bit products: a wide picture times a preset height passes 2^31.
    const int height = AtLeastOnePixel(TargetHeight(source.Height, options));
    const int64_t width = int64_t{height} * source.Width / source.Height;
    return {AtLeastOnePixel(width), height};
}
