#pragma once
// Device-independent bitmaps inside metafile records (pictures and pattern
// brushes), read by the bitmap file reader and handed to cairo as opaque
// image surfaces.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "formats/metafile/metafile_device.h"

struct TMetafilePicture {
    std::shared_ptr<cairo_surface_t> Surface;
    int Width = 0;
    int Height = 0;
    // Source coordinates of bottom-up pictures count rows from the bottom.
    bool BottomUp = true;
};

// Info: the information header with its masks and colour table; Bits: the
// pixel data. Nothing for a picture the reader refuses or that Bits could
// not hold.
std::optional<TMetafilePicture> ReadMetafilePicture(std::span<const uint8_t> info, std::span<const uint8_t> bits);

// The same from one block: header, table, then the pixels.
std::optional<TMetafilePicture> ReadPackedMetafilePicture(std::span<const uint8_t> dib);

// Draws Source of the picture (as the record counts its rows) into
// Destination; nothing for a picture that could not be read.
void DrawMetafilePicture(TMetafileDevice& device, const std::optional<TMetafilePicture>& picture, TRectF source,
                         const TRectF& destination, uint32_t rasterOp);
