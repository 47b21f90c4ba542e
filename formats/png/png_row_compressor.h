#pragma once
// A 24-bit picture written as a PNG file as its rows come, top to bottom,
// holding only a few rows: the very bytes TPNGObject writes for the same
// bitmap with its default settings.
#include <cstdint>
#include <vector>

#include "formats/png/png_image_data_encoding.h"
#include "platform/streams.h"

class TPNGRowCompressor {
public:
    // Writes the signature and the header at once.
    TPNGRowCompressor(int width, int height);

    // Width pixels of blue, green, red.
    void WriteRow(const uint8_t* bgr);
    // The whole file, once every row came.
    std::vector<uint8_t> Finish();

private:
    TMemoryStream FOutput;
    int FWidth;
    TPNGImageDataWriter FImageData;
    std::vector<uint8_t> FSamples;
};
