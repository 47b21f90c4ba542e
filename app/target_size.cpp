#include "app/target_size.h"

#include <algorithm>
#include <cstdint>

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

}  // namespace

TImageSize TargetSize(TImageSize source, const TConversionOptions& options)
{
    if (!options.ChangeResolution || source.Width <= 0 || source.Height <= 0)
        return source;
    // 64-bit products: a wide picture times a preset height passes 2^31.
    const int height = AtLeastOnePixel(TargetHeight(source.Height, options));
    const int64_t width = int64_t{height} * source.Width / source.Height;
    return {AtLeastOnePixel(width), height};
}
