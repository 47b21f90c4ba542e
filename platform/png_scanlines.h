#pragma once
// Rebuilds the pixels of a PNG (as icons embed them) from its inflated image
// data: undoes the row filters, places the seven Adam7 passes and turns every
// sample into blue, green, red and coverage.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/png_image_decoder.h"

struct TPngColours {
    // The PLTE entries, with the alpha of the tRNS chunk.
    std::vector<TBGRA> Palette;
    // The tRNS colour of gray (Key[0]) and RGB images, as stored: pixels of
    // exactly this value are transparent.
    bool HasKey = false;
    std::array<uint16_t, 3> Key{};
};

// Bytes of inflated data the header implies, the filter byte of each row
// included.
size_t PngImageDataSize(const TPngHeader& header);

// Data holds exactly PngImageDataSize bytes and is unfiltered in place.
// Raises EInvalidGraphic for an unknown filter or a palette index beyond the
// palette.
std::vector<TBGRA> ReconstructPngPixels(const TPngHeader& header, const TPngColours& colours,
                                        std::vector<uint8_t>& data);
