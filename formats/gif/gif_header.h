#pragma once
// The start of a GIF file: signature, version, logical screen descriptor and
// the global colour table.
#include <cstdint>

#include "formats/gif/gif_color_map.h"
#include "formats/gif/gif_item.h"
#include "formats/gif/gif_types.h"

class TStream;

// Stored as written, fields in file order.
struct TLogicalScreenDescriptor {
    uint16_t ScreenWidth = 0;
    uint16_t ScreenHeight = 0;
    uint8_t PackedFields = 0;
    uint8_t BackgroundColorIndex = 0;
    uint8_t AspectRatio = 0;
};

class TGIFHeader final : public TGIFItem {
public:
    using TGIFItem::TGIFItem;

    TLogicalScreenDescriptor LogicalScreen;
    TGIFGlobalColorMap GlobalMap;

    // A 0 x 0 screen without global colour table.
    void Clear();
    // Flags as the image's colour tables give them: bit 7 a global table
    // follows, bit 3 it is sorted, bits 6..4 colour resolution, bits 2..0
    // the size field.
    uint8_t ScreenFlags() const;
    // Stores the recomputed flags and writes the header. An image without
    // frames has no version: "Unsupported GIF version", before any byte.
    void SaveToStream(TStream& stream) override;
    // Raises "Premature end of data" or "Invalid GIF signature".
    void LoadFromStream(TStream& stream);
};

// Flags for the colour tables: bit 7 a global table follows, bit 3 it is
// sorted, bits 6..4 colour resolution, bits 2..0 the size field, both from
// BitsPerPixel, the bits of the largest table (all ones with none).
uint8_t ScreenFlagsFor(int bitsPerPixel, const TGIFColorMap& globalMap);
// Signature, version and the logical screen descriptor.
void WriteScreenDescriptor(TStream& stream, TGIFVersion version, const TLogicalScreenDescriptor& screen);
