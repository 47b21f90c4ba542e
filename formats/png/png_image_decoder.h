#pragma once
// PNG images held in memory, as icon files embed them, decoded to blue, green,
// red and coverage. It is a caller of the one PNG decoding path (chunks,
// image data, rows) that the PNG reader uses as well; gamma, background and
// text chunks are left out, which is what an icon needs.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pixel_formats.h"
#include "formats/png/png_chunk_parsing.h"

// Sides beyond this are taken for corrupt data.
inline constexpr int MaxPngSide = 4096;

struct TPngImage {
    TPngHeader Header;
    // Width x Height pixels, the top row first; A is the coverage.
    std::vector<TBGRA> Pixels;
};

// Reads only the signature and the IHDR chunk, so a caller can judge an image
// before decoding it.
TPngHeader ReadPngHeader(std::span<const uint8_t> data);

// Both raise EPngFault (an EInvalidGraphic) with a message that names the
// fault; image data that stops early is a fault here too.
TPngImage DecodePngImage(std::span<const uint8_t> data);
