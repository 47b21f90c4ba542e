#pragma once
// JPEG strips as a TIFF writer makes them, made with libjpeg itself: the
// shared tables once, then each strip an abbreviated datastream without
// them; or strips that carry their own tables.
#include <cstddef>
#include <cstdint>
#include <vector>

using TBytes = std::vector<uint8_t>;

// Red, green, blue pixels, row after row.
struct TRGBImage {
    int Width = 0;
    int Height = 0;
    TBytes Pixels;

    const uint8_t* Row(int y) const { return Pixels.data() + size_t(y) * size_t(Width) * 3; }
};

// A picture that JPEG keeps within a few levels, yet with rows far enough
// apart that a row out of place shows.
TRGBImage WavyImage(int width, int height);

struct TStripEncoding {
    int HorizontalSampling = 2;  // of the luminance; chroma stays 1 x 1
    int VerticalSampling = 2;
    bool SharedTables = true;
    bool Progressive = false;
};

class TJPEGStripEncoder {
public:
    explicit TJPEGStripEncoder(const TStripEncoding& encoding) : FEncoding(encoding) {}

    // The tables-only datastream (empty without shared tables).
    TBytes Tables() const;
    // Rows [firstRow, firstRow + rows) of the image as one YCbCr datastream.
    TBytes Strip(const TRGBImage& image, int firstRow, int rows) const;

private:
    TStripEncoding FEncoding;
};
