#pragma once
// A 24-bit picture written as a GIF file as its rows come, top to bottom,
// through the default colour reduction: the very bytes TGIFImage writes for
// the same bitmap. That reduction maps every pixel on its own, so a row
// needs no other; a reduction that diffuses errors or chooses its palette
// from the whole picture cannot go this way.
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/gif/gif_color_lookup.h"
#include "formats/gif/gif_color_map.h"
#include "formats/gif/gif_encoder.h"
#include "platform/streams.h"

class TDitherEngine;

class TGIFRowCompressor {
public:
    // Writes the header, the frame's descriptor and its colour table at
    // once. Width and Height are at most GIFMaxDimension.
    TGIFRowCompressor(int width, int height);
    ~TGIFRowCompressor();

    // Width pixels of blue, green, red; answers the row as the file shows
    // it, in the same layout, valid until the next row.
    const uint8_t* WriteRow(const uint8_t* bgr);
    // The whole file, once every row came.
    std::vector<uint8_t> Finish();

private:
    TMemoryStream FOutput;
    TGIFLocalColorMap FColours;
    TNetscapeColorLookup FLookup;
    std::unique_ptr<TDitherEngine> FDitherer;
    TLZWEncoder FEncoder;
    std::vector<uint8_t> FIndices;
    std::vector<uint8_t> FShown;
};
