/*
 * Makes JPEG test data in memory with libjpeg: a smooth RGB image, and strips of its rows
 * compressed as separate datastreams. With shared tables, the tables go into a datastream of their
 * own and the strips leave them out, so a decoder must read the tables first; otherwise each strip
 * carries its own.
 */
#include "tests/codecs/jpeg_strip_encoder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// One compression object per datastream, all with the same settings, so the
// tables written once fit every strip.
class TCompression {
public:
    TCompression(const TStripEncoding& encoding, int width, int height)
    {
        // The error manager comes first because jpeg_create_compress already reports failures
        // through it.
        FInfo.err = jpeg_std_error(&FErrors);
        jpeg_create_compress(&FInfo);
        jpeg_mem_dest(&FInfo, &FBuffer, &FSize);
        FInfo.image_width = JDIMENSION(width);
        FInfo.image_height = JDIMENSION(height);
        FInfo.input_components = 3;
        FInfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&FInfo);
        jpeg_set_quality(&FInfo, 95, TRUE);
        // Set after jpeg_set_defaults, which would overwrite it. Component 0 is luminance and the
        // two colour components stay at 1, so factors 2 and 1 halve the colour resolution across
        // only.
        FInfo.comp_info[0].h_samp_factor = encoding.HorizontalSampling;
        FInfo.comp_info[0].v_samp_factor = encoding.VerticalSampling;
        if (encoding.Progressive)
            jpeg_simple_progression(&FInfo);
    }
    ~TCompression()
    {
        jpeg_destroy_compress(&FInfo);
        // libjpeg allocated this buffer with malloc, since jpeg_mem_dest was given a null one, and
        // leaves freeing it to the caller.
        std::free(FBuffer);
    }

    TBytes Tables()
    {
        jpeg_write_tables(&FInfo);
        return Written();
    }

    TBytes Strip(const TRGBImage& image, int firstRow, bool withTables)
    {
        // Marks the tables as already sent; passing TRUE to jpeg_start_compress would clear that
        // mark and write them again.
        if (!withTables)
            jpeg_suppress_tables(&FInfo, TRUE);
        jpeg_start_compress(&FInfo, withTables ? TRUE : FALSE);
        while (FInfo.next_scanline < FInfo.image_height) {
            // libjpeg's row type is not const, though the compressor only reads the samples.
            JSAMPROW row = const_cast<uint8_t*>(image.Row(firstRow + int(FInfo.next_scanline)));
            jpeg_write_scanlines(&FInfo, &row, 1);
        }
        jpeg_finish_compress(&FInfo);
        return Written();
    }

private:
    TBytes Written() const { return TBytes(FBuffer, FBuffer + FSize); }

    jpeg_compress_struct FInfo{};
    jpeg_error_mgr FErrors{};
    unsigned char* FBuffer = nullptr;
    unsigned long FSize = 0;
};

}  // namespace

TRGBImage WavyImage(int width, int height)
{
    TRGBImage image{width, height, TBytes(size_t(width) * size_t(height) * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = image.Pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            // Brightness changes fast from row to row (full resolution in
            // JPEG), colour slowly from column to column (subsampled).
            const double brightness = 60 * std::sin(y * 0.6);
            // The sum stays within 128 ± 110, that is 18 to 238, so the conversion to a byte never
            // wraps.
            pixel[0] = uint8_t(std::lround(128 + brightness + 50 * std::sin(x * 0.1)));
            pixel[1] = uint8_t(std::lround(128 + brightness));
            pixel[2] = uint8_t(std::lround(128 + brightness - 50 * std::sin(x * 0.1)));
        }
    return image;
}

TBytes TJPEGStripEncoder::Tables() const
{
    if (!FEncoding.SharedTables)
        return {};
    // The 8 by 8 size is arbitrary, as a datastream of tables alone records no image size.
    return TCompression(FEncoding, 8, 8).Tables();
}

TBytes TJPEGStripEncoder::Strip(const TRGBImage& image, int firstRow, int rows) const
{
    return TCompression(FEncoding, image.Width, rows).Strip(image, firstRow, !FEncoding.SharedTables);
}
