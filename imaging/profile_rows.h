#pragma once
// The colour manager's rows that go through LittleCMS: Lab always, RGB and
// CMYK samples whose file carries a colour profile. Samples are gathered
// into the transform's layout, converted to sRGB at their own depth, and
// placed under the pixel mask.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "imaging/color_manager.h"
#include "imaging/icc_transform.h"

class TProfileRows {
public:
    // The rows for the manager's source and target, or none when its
    // samples need no transform. Raises EColourProfileError for a profile
    // LittleCMS cannot use.
    static std::unique_ptr<TProfileRows> For(const TColorManager& manager, std::span<const uint8_t> profile);

    void Convert(const TColorManager& manager, const TSourcePlanes& source, uint8_t* target, uint32_t count,
                 uint8_t mask);

private:
    TProfileRows(TIccTransform transform, TIccSamples samples);

    TIccTransform FTransform;
    TIccSamples FSamples;
    // Scratch rows, kept between rows so converting allocates once.
    std::vector<uint8_t> FInput;
    std::vector<uint8_t> FOutput;
};
