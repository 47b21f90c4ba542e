#pragma once
// Lays whatever a PNG image marks transparent over white while its rows
// arrive: the alpha of gray and colour images with alpha, the tRNS colour of
// gray and RGB images, the tRNS alpha of palette entries. The bitmap then
// holds no transparency for later stages to handle.
#include <cstdint>
#include <vector>

#include "formats/png/png_chunk_parsing.h"
#include "formats/png/png_colours.h"
#include "formats/png/png_scanlines.h"

// A level with the given coverage over white, rounded to the nearest.
inline uint8_t OverWhite(uint8_t level, uint8_t alpha)
{
    return static_cast<uint8_t>((level * alpha + 255 * (255 - alpha) + 127) / 255);
}

// The PLTE entries (red, green, blue) over white by their tRNS alpha.
std::vector<uint8_t> PaletteOverWhite(const TPngColours& colours);

class TPngWhiteBackdrop {
public:
    // TargetBits is the depth of the bitmap's pixels for indexed bitmaps.
    TPngWhiteBackdrop(const TPngHeader& header, const TPngColours& colours, int targetBits);

    // Target is the bitmap row into which the colour manager has just
    // converted Row.
    void LayRow(const TPngRow& row, uint8_t* target) const;
    // The coverage of each pixel of Row instead, into the row of a plane of
    // one byte a pixel, for a picture that keeps its transparency. Only for
    // the kinds without an alpha sample of their own in the bitmap (all but
    // colour with alpha).
    void CoverRow(const TPngRow& row, uint8_t* coverage) const;

private:
    int Column(const TPngRow& row, int i) const { return row.Pass.XStart + i * row.Pass.XStep; }
    uint8_t AlphaOf(const TPngRow& row, int i) const;

    const TPngHeader& FHeader;
    const TPngColours& FColours;
    int FTargetBits;
};
