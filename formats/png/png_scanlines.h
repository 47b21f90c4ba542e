#pragma once
// The rows of a PNG image, shared by the PNG reader and the icon loader: the
// seven Adam7 passes (or the whole image as one pass) and the walk that
// inflates, unfilters and delivers every row of every pass.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "formats/png/png_chunk_parsing.h"
#include "formats/png/png_image_data_inflating.h"

struct TPngPass {
    int XStart;
    int YStart;
    int XStep;
    int YStep;
    // The pixels of the pass within every eight of a row, bit 7 first.
    uint8_t Mask;
};

std::span<const TPngPass> PngPasses(bool interlaced);
// Pixels of a pass across and down; small images leave some passes empty.
int PassWidth(const TPngPass& pass, int imageWidth);
int PassHeight(const TPngPass& pass, int imageHeight);

// Bytes of the samples of a row of Pixels pixels (no filter byte).
size_t PngRowBytes(const TPngHeader& header, int pixels);

// Sample Index of a row, counting every channel of every pixel, as stored.
unsigned PngSample(const uint8_t* row, size_t index, int depth);

struct TPngRow {
    const TPngPass& Pass;
    int PassRow;
    int Y;
    // Pixels samples of the pass, as stored in the file.
    const uint8_t* Samples;
    int Pixels;
};

// Where the image data stopped: Complete, or the first pass row not
// delivered.
struct TPngRowsRead {
    bool Complete = true;
    size_t Pass = 0;
    int PassRow = 0;

    // Whether any pixel of image row Y arrived.
    bool RowTouched(bool interlaced, int y, int imageWidth) const;
};

// Delivers every row of every pass in file order. With InflateAhead, the
// rows of an image without interlacing are inflated on a thread of their own
// (see TPngInflateAhead); the rows and the outcome are the same.
TPngRowsRead ReadPngRows(const TPngHeader& header, TPngImageData& data,
                         const std::function<void(const TPngRow&)>& deliver, bool inflateAhead = false);
