#pragma once
// Mapping a colour onto a palette entry, for the colour reduction.
#include <cstdint>

#include "platform/pixel_formats.h"
#include "formats/gif/gif_types.h"

class TColorLookup {
public:
    virtual ~TColorLookup() = default;
    // The index of the entry chosen for Colour; Mapped receives that entry's
    // colour, which error diffusion needs to measure its error.
    virtual uint8_t MapColour(const TGIFColor& colour, TGIFColor& mapped) const = 0;
};

// The 6 x 6 x 6 cube of MakeWebCubePalette, found by arithmetic alone.
class TNetscapeColorLookup final : public TColorLookup {
public:
    uint8_t MapColour(const TGIFColor& colour, TGIFColor& mapped) const override;
};

inline constexpr int WebCubeLevels = 6;
inline constexpr int WebCubeStep = 51;  // 255 / (levels - 1)

// 216 entries: entry 36 i + 6 j + k is red 51 i, green 51 j, blue 51 k.
TPalette MakeWebCubePalette();
