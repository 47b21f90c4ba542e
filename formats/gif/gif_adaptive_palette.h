#pragma once
// A palette chosen for one picture, and the lookup that maps colours onto
// any palette: the adaptive colour reduction, in place of the fixed cube.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/pixel_formats.h"
#include "formats/gif/gif_color_lookup.h"

class TBitmap;

// At most Colours colours for a picture: its own colours when it has no
// more; otherwise median cut of its histogram (5 bits a channel), each box by
// the mean of its pixels, refined by a few k-means passes over the histogram.
TPalette ChooseAdaptivePalette(const TBitmap& source, int colours);

// The entry of a palette that holds the colour itself, else the nearest (in
// plain red-green-blue distance), found once per cell of 6 bits a channel:
// neighbouring colours of a photo share cells, and error diffusion evens out
// what the cell rounds off.
class TNearestColorLookup final : public TColorLookup {
public:
    explicit TNearestColorLookup(TPalette palette);
    uint8_t MapColour(const TGIFColor& colour, TGIFColor& mapped) const override;

private:
    uint8_t Nearest(int red, int green, int blue) const;

    TPalette FPalette;
    std::unordered_map<uint32_t, uint8_t> FExact;  // the entries' own colours
    mutable std::vector<int16_t> FCells;  // -1 until the cell is first met
};
