#pragma once
// How a PNG image's colour type and depth map onto the colour manager and the
// bitmap, and the colours of its bKGD and gAMA chunks.
#include <cstdint>
#include <optional>
#include <span>

#include "imaging/color_manager.h"
#include "platform/geometry.h"
#include "formats/png/png_chunk_parsing.h"
#include "formats/png/png_colours.h"

// Configures source and target of the colour manager and answers the pixel
// format of the bitmap.
TPixelFormat ConfigurePngColourManager(TColorManager& manager, const TPngHeader& header);

// The palette of an indexed bitmap: a gray ramp for gray images, the PLTE
// entries laid over white by their tRNS alpha for palette images; empty for
// colour images.
// OverWhite lays the entries' tRNS alpha over white; otherwise they keep
// their colours and the alpha is the caller's to keep.
TPalette MakePngPalette(const TColorManager& manager, const TPngHeader& header, const TPngColours& colours,
                        bool overWhite);

// The colour bKGD names, reduced as the rows are; none for data of the wrong
// length. Gray values and palette indexes are taken as colour values.
std::optional<TColor> PngBackgroundColour(const TPngHeader& header, std::span<const uint8_t> data);

// The gamma of a gAMA chunk; none for data of the wrong length.
std::optional<float> PngGamma(std::span<const uint8_t> data);
