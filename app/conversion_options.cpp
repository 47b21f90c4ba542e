/*
 * Rejects resolution settings no file could be converted with, and tells which target formats
 * carry transparency into the output. CheckOptions tests just the size rule that is in force, in
 * the order bound, preset, reduction, fixed height, so leftover values of the other rules raise
 * nothing.
 */
#include "app/conversion_options.h"

namespace {

constexpr const char* SNoPresetChosen =
    "Choose a target resolution in the list, or switch off \"Change resolution\"";
constexpr const char* SFixedHeightTooSmall = "The height in \"Fix height in\" must be at least 1 pixel";
constexpr const char* SBoundTooSmall = "The size to fit the pictures into must be at least 1 pixel";
constexpr const char* SReduceOutOfRange = "The reduction must be between 0 and 80 %";

}  // namespace

void CheckOptions(const TConversionOptions& options)
{
    if (!options.ChangeResolution)
        return;
    if (options.Bound != TSizeBound::None) {
        // The height counts for a box alone; the other bounds work with BoundHeight still 0.
        if (options.BoundWidth < 1 || (options.Bound == TSizeBound::Box && options.BoundHeight < 1))
            throw EConversionError(SBoundTooSmall);
    } else if (!options.UseCustomOptions) {
        // The default index of -1 lands here; with eleven heights, 0 to 10 pass.
        if (options.PresetIndex < 0 || options.PresetIndex >= static_cast<int>(TargetHeights.size()))
            throw EConversionError(SNoPresetChosen);
    } else if (options.Reduce) {
        if (options.ReducePercent < 0 || options.ReducePercent > MaxReducePercent)
            throw EConversionError(SReduceOutOfRange);
    } else if (options.FixHeight && options.FixedHeight < 1) {
        throw EConversionError(SFixedHeightTooSmall);
    }
}

bool KeepsTransparency(const TConversionOptions& options)
{
    switch (options.Format) {
    case TTargetFormat::WebP:
    case TTargetFormat::Avif: return true;
    // These two need the option; BMP and JPEG fall to the default and return false.
    case TTargetFormat::Png:
    case TTargetFormat::Gif: return options.KeepTransparency;
    default: return false;
    }
}
