#pragma once
// Bringing decoded pictures to sRGB from the colour profile their file
// carries. Pictures without a profile, or with an sRGB one, are left as
// they are and cost nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// The same conversion for 24-bit (or 32-bit, alpha kept) rows one at a time,
// for pictures handed over row by row: the transform is made once.
class TSRGBRowConverter {
public:
    TSRGBRowConverter(std::span<const uint8_t> profile, bool alpha);
    ~TSRGBRowConverter();

    // False for no profile, an sRGB one or one that cannot be used (that one
    // warned): rows stay as they are.
    bool Converts() const { return FTransform.has_value(); }
    void Apply(uint8_t* row, size_t width);

private:
    std::optional<TIccTransform> FTransform;
    bool FGray;
    size_t FStep;
    std::vector<uint8_t> FLevels, FColours;
};
