#pragma once
// The palette and transparency chunks of a PNG image (PLTE, tRNS), read the
// same way for the PNG reader and the icon loader.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/png/png_chunk_parsing.h"

struct TPngColours {
    // PLTE: red, green, blue for each entry.
    std::vector<uint8_t> Palette;
    // tRNS of palette images: the alpha of the leading entries; the others are
    // opaque.
    std::vector<uint8_t> PaletteAlpha;
    // tRNS of gray (Key[0]) and RGB images, as stored: pixels of exactly this
    // value are transparent.
    bool HasKey = false;
    std::array<uint16_t, 3> Key{};

    size_t PaletteEntries() const { return Palette.size() / 3; }
    uint8_t AlphaOf(size_t entry) const { return entry < PaletteAlpha.size() ? PaletteAlpha[entry] : 255; }
    // Whether pixel X of a row of stored samples is the key colour.
    bool IsKey(const TPngHeader& header, const uint8_t* samples, int x) const;
};

// Raise Palette faults for a length that is not whole entries, or for palette
// images an empty, oversized or repeated palette. Other colour types keep
// no palette: it is only a suggestion for displays with few colours.
void ReadPngPalette(const TPngHeader& header, std::span<const uint8_t> data, TPngColours& colours);
// Raises a Transparency fault for data that does not fit the colour type or
// palette.
void ReadPngTransparency(const TPngHeader& header, std::span<const uint8_t> data, TPngColours& colours);
