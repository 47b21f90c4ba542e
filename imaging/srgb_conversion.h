#pragma once
// Bringing decoded pictures to sRGB from the colour profile their file
// carries. Pictures without a profile, or with an sRGB one, are left as
// they are and cost nothing.
#include <cstdint>
#include <optional>
#include <span>

#include "imaging/icc_transform.h"

class TBitmap;

// Says through the warning hook that the profile is ignored, and why.
void WarnProfileIgnored(const EColourProfileError& error);

// The transform from Profile to sRGB, noted as a conversion; none for an
// empty or sRGB profile, or for one LittleCMS cannot use (that one warned).
std::optional<TIccTransform> TransformToSRGB(std::span<const uint8_t> profile, TIccSamples input, TIccPixels output);

// Converts the bitmap in place: 24-bit and 32-bit pixels (alpha kept), or
// the palette of palette formats. RGB and gray profiles apply; others warn.
void ConvertBitmapToSRGB(TBitmap& bitmap, std::span<const uint8_t> profile);
