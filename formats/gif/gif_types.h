#pragma once
// The GIF object's vocabulary: its colour triple, its enumerations, the
// settings every new image starts with, and its exception.
#include <cstdint>

#include "platform/exceptions.h"

// Failures of the GIF object; a loader that catches EInvalidGraphic catches
// them too.
class GIFException : public EInvalidGraphic {
public:
    using EInvalidGraphic::EInvalidGraphic;
};

// One colour table entry, in the order the file stores it.
struct TGIFColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    bool operator==(const TGIFColor&) const = default;
};

enum TPaletteReduction {
    prNone,
    prSystem20,
    prHalftone,
    prSystemGray,
    prMonochrome,
    prGrayRamp,
    prWebCube,
    prOctree,
    prSystemOptimal,
    prCustomPalette,
    prAdaptive,  // a palette chosen for each picture
};

enum TErrorDiffusion {
    edNone,
    edFloydSteinberg,
    edStucki,
    edSierra,
    edJarvisJudiceNinke,
    edStevensonArce,
    edBurkes,
};

enum TFrameEncoding { feLZW, feRunLength };

// gvUnknown: nothing to write (an image without frames).
enum TGIFVersion { gvUnknown, gv87a, gv89a };

// Every new image copies these; the program never changes them.
inline constexpr TPaletteReduction GIFDefaultPaletteReduction = prWebCube;
inline constexpr TErrorDiffusion GIFDefaultErrorDiffusion = edNone;
inline constexpr TFrameEncoding GIFDefaultFrameEncoding = feLZW;

// The byte that ends a file.
inline constexpr uint8_t GIFTrailer = 0x3B;

// Limits of the file format.
inline constexpr int GIFMaxColors = 256;
inline constexpr int GIFMaxDimension = 65535;
