#pragma once
// Encoding the raster of a PNG image into its IDAT chunks.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/png/png_idat_stream.h"
#include "formats/png/png_row_filters.h"
#include "formats/png/png_types.h"

class TPNGObject;
class TStream;

// Filters rows and deflates them into IDAT chunks as they come: only a few
// rows and the deflate output buffer are held, never the whole image.
class TPNGImageDataWriter {
public:
    // FilterDistance is the number of bytes of a complete pixel, at least 1.
    TPNGImageDataWriter(TStream& stream, const TPNGWriteSettings& settings, size_t filterDistance);

    // Starts the rows of the image, or of one interlace pass, RowBytes each;
    // the row above the first one is all zeros.
    void StartRows(size_t rowBytes);
    // One row of unfiltered samples.
    void WriteRow(const uint8_t* raw);
    // Ends the zlib stream; call once, last.
    void Finish();

private:
    TIDATStream FStream;
    TRowFilters FFilters;
    size_t FFilterDistance;
    size_t FRowBytes = 0;
    std::optional<TRowFilterChooser> FChooser;
};

// The owner's header raster, in the owner's interlace order.
void WritePNGImageData(const TPNGObject& owner, TStream& stream);
