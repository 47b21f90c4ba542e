#pragma once
// Colours to sRGB through LittleCMS: a transform is built once per picture,
// from the profile its file carries, and applied row by row.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/exceptions.h"

// A profile LittleCMS cannot use for the picture's samples; the message
// says why in words.
class EColourProfileError : public Exception {
public:
    using Exception::Exception;
};

// Samples handed to a transform, in memory order. Inverted CMYK stores 255
// for no ink, as Adobe's JPEG files do. Lab comes as three doubles: L* 0..100,
// a* and b* around 0, D50 white.
enum class TIccSamples : uint8_t { Gray8, RGB8, RGB16, BGR8, BGRA8, CMYK8, CMYK8Inverted, CMYK16, LabDouble };

// Pixels a transform writes: sRGB, eight bits a sample. With alpha, the
// alpha byte is left as it is (transforms on BGRA run in place).
enum class TIccPixels : uint8_t { RGB8, BGR8, BGRA8 };

class TIccTransform {
public:
    // From the colour space Profile describes to sRGB, with perceptual
    // intent and black-point compensation. Raises EColourProfileError when
    // the profile is damaged or is not for these samples.
    static TIccTransform FromProfile(std::span<const uint8_t> profile, TIccSamples input, TIccPixels output);
    // From CIE L*a*b* (D50) to sRGB.
    static TIccTransform FromLab(TIccPixels output);

    TIccTransform(TIccTransform&&) noexcept;
    TIccTransform& operator=(TIccTransform&&) noexcept;
    ~TIccTransform();

    // Converts Count pixels. Input and Output may be the same memory when
    // both layouts take as many bytes a pixel.
    void Apply(const void* input, void* output, size_t count) const;

private:
    struct TState;
    explicit TIccTransform(std::unique_ptr<TState> state);
    std::unique_ptr<TState> FState;
};

// Whether the profile is sRGB itself, by its colorants and curves: its
// pixels need no transform, so tagged sRGB pictures cost what untagged ones do.
bool IsSRGBProfile(std::span<const uint8_t> profile);
