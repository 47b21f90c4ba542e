#pragma once
// One frame of a GIF image: its image descriptor, colour table, extensions
// and pixels as palette indices.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "formats/gif/gif_color_map.h"
#include "formats/gif/gif_item.h"
#include "formats/gif/gif_types.h"

class TBitmap;
class TGIFGraphicControlExtension;
class TGIFLZWDecoder;
class TGraphic;
class TStream;

// Stored as written, fields in file order.
struct TImageDescriptor {
    uint8_t Separator = 0x2C;
    uint16_t Left = 0;
    uint16_t Top = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t PackedFields = 0;
};

class TGIFSubImage final : public TGIFItem {
public:
    explicit TGIFSubImage(TGIFImage& image);
    ~TGIFSubImage() override;

    TGIFLocalColorMap LocalMap;
    TGIFExtensionList Extensions;

    const TImageDescriptor& Descriptor() const { return FDescriptor; }
    int Left() const { return FDescriptor.Left; }
    int Top() const { return FDescriptor.Top; }
    int Width() const { return FDescriptor.Width; }
    int Height() const { return FDescriptor.Height; }
    bool Interlaced() const { return (FDescriptor.PackedFields & 0x40) != 0; }
    // A frame without pixels writes nothing but its extensions.
    bool Empty() const { return FIndexBuffer.empty(); }

    // 0..65535 each. A new size gets a new zero-filled index buffer and drops
    // the bitmap; the image's logical screen grows to hold the frame.
    void SetSize(int width, int height);
    // Width x height palette indices, rows from the top, no padding.
    std::span<uint8_t> IndexBuffer() { return FIndexBuffer; }
    std::span<const uint8_t> IndexBuffer() const { return FIndexBuffer; }
    // The frame as an 8-bit bitmap, once it has one.
    const TBitmap* Bitmap() const { return FBitmap.get(); }

    // The frame's first graphic control extension, or none.
    const TGIFGraphicControlExtension* GraphicControl() const;
    // Its graphic control names a transparent colour index.
    bool Transparent() const;

    // 89a when the frame has extensions or a sorted colour table.
    TGIFVersion Version() const;
    void Clear();
    // Takes a bitmap's pixels: indexed bitmaps as they are, others through
    // the image's palette reduction. Other pictures are drawn on white first.
    void Assign(const TGraphic& source);
    // A copy of another image's frame.
    void Assign(const TGIFSubImage& source);

    // As FrameFlagsFor gives them for the frame's table: a frame with a
    // table of its own is not interlaced.
    uint8_t FrameFlags() const;
    // Stores the recomputed flags and writes extensions, descriptor, colour
    // table and the compressed pixels.
    void SaveToStream(TStream& stream) override;
    // Extensions, descriptor, colour table and pixels from a file.
    void LoadFromStream(TStream& stream);

private:
    void LoadExtensions(TStream& stream);
    void DecodePixels(TStream& stream);
    // False when the data ended before every pixel had its index.
    bool FillIndexBuffer(TGIFLZWDecoder& decoder);
    void AssignBitmap(const TBitmap& bitmap);
    std::unique_ptr<TBitmap> IndexedBitmapOf(const TBitmap& bitmap) const;
    void ImportIndexedBitmap(const TBitmap& bitmap);

    TImageDescriptor FDescriptor;
    std::vector<uint8_t> FIndexBuffer;
    std::unique_ptr<TBitmap> FBitmap;
};

// Bits 7, 5 and 2..0 of a frame's flags for its own colour table: the table
// follows, is sorted, and its size field; without a table only the interlace
// and reserved bits of Packed Fields stay.
uint8_t FrameFlagsFor(const TGIFColorMap& localMap, uint8_t packedFields);
void WriteImageDescriptor(TStream& stream, const TImageDescriptor& descriptor);
