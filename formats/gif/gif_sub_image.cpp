/*
 * Builds a frame from a picture or another frame and writes it out. A bitmap is first brought to
 * palette indices, then its palette goes to the local colour table and its pixels to an unpadded
 * index buffer, which is what gets encoded; the bitmap is kept beside it. Bitmaps with alpha also
 * gain an extension that names a transparent index. Assigning starts by clearing the frame, and
 * the size has to be set before pixels are imported, as that allocates the buffer.
 */
#include "formats/gif/gif_sub_image.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/bitmap.h"
#include "platform/byte_order.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "formats/gif/gif_encoder.h"
#include "formats/gif/gif_extensions.h"
#include "formats/gif/gif_image.h"
#include "formats/gif/gif_messages.h"
#include "formats/gif/gif_palette_reduction.h"
#include "formats/gif/gif_transparency.h"

namespace {

constexpr uint8_t LocalTableFlag = 0x80;
constexpr uint8_t InterlacedFlag = 0x40;
constexpr uint8_t SortedLocalTableFlag = 0x20;
// Of a graphic control extension: the frame has a transparent colour.
constexpr uint8_t TransparentFlag = 0x01;
constexpr uint8_t ReservedFlags = 0x18;

std::vector<uint8_t> ZeroedIndexBuffer(int width, int height)
{
    try {
        // Multiplied as size_t, because 65535 x 65535 is 4294836225 and overflows a 32-bit int.
        return std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(FormatMessage(SBitmapTooLarge, {std::to_string(width), std::to_string(height)}));
    }
}

}  // namespace

TGIFSubImage::TGIFSubImage(TGIFImage& image) : TGIFItem(image) {}
TGIFSubImage::~TGIFSubImage() = default;

// Sizes beyond 65535 are refused rather than cut to 16 bits, which would
// write a silently cropped picture.
void TGIFSubImage::SetSize(int width, int height)
{
    if (width > GIFMaxDimension || height > GIFMaxDimension)
        throw GIFException(SGIFImageTooLarge);
    if (width != Width() || height != Height()) {
        FBitmap.reset();
        FIndexBuffer = {};  // freed first, so that old and new never coexist
        FIndexBuffer = ZeroedIndexBuffer(width, height);
        FDescriptor.Width = static_cast<uint16_t>(width);
        FDescriptor.Height = static_cast<uint16_t>(height);
    }
    // Runs for an unchanged size too, since the frame's position counts as well: left 10 and width
    // 20 ask for a screen reaching to 30.
    Image().FitScreenTo(Left() + width, Top() + height);
}

TGIFVersion TGIFSubImage::Version() const
{
    return LocalMap.UsageSorted() || !Extensions.empty() ? gv89a : gv87a;
}

void TGIFSubImage::Clear()
{
    Extensions.clear();
    LocalMap.Clear();
    FDescriptor = {};
    FIndexBuffer = {};
    FBitmap.reset();
}

void TGIFSubImage::Assign(const TGraphic& source)
{
    Clear();
    if (InheritsFrom(source.ClassType(), TBitmap::StaticClass())) {
        AssignBitmap(static_cast<const TBitmap&>(source));
        return;
    }
    TBitmap drawn;
    drawn.Assign(source);
    AssignBitmap(drawn);
}

void TGIFSubImage::Assign(const TGIFSubImage& source)
{
    Clear();
    // Cloned rather than shared, so that the copies are made for this frame's image.
    for (const auto& extension : source.Extensions)
        Extensions.push_back(extension->Clone(Image()));
    LocalMap = source.LocalMap;
    FDescriptor = source.FDescriptor;
    FIndexBuffer = source.FIndexBuffer;
    if (source.FBitmap) {
        FBitmap = std::make_unique<TBitmap>();
        FBitmap->Assign(*source.FBitmap);
    }
}

void TGIFSubImage::AssignBitmap(const TBitmap& bitmap)
{
    if (bitmap.Empty())
        return;
    SetSize(bitmap.Width(), bitmap.Height());
    if (!bitmap.HasAlpha()) {
        FBitmap = IndexedBitmapOf(bitmap);
        ImportIndexedBitmap(*FBitmap);
        return;
    }
    // The picture over white is 24-bit and so goes through the reduction, giving the one byte per
    // pixel that marking needs. Marking changes indices, so it comes before the import copies
    // them.
    FBitmap = IndexedBitmapOf(*ShownOverWhite(bitmap));
    const uint8_t transparent = MarkUncoveredPixels(bitmap, *FBitmap);
    ImportIndexedBitmap(*FBitmap);
    auto control = std::make_unique<TGIFGraphicControlExtension>(Image());
    control->Flags = TransparentFlag;
    control->TransparentColorIndex = transparent;
    Extensions.push_back(std::move(control));
}

std::unique_ptr<TBitmap> TGIFSubImage::IndexedBitmapOf(const TBitmap& bitmap) const
{
    if (!IsIndexed(bitmap.PixelFormat()))
        return ReduceToPalette(bitmap, Image().PaletteReduction, Image().ErrorDiffusion);
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(bitmap);
    return copy;
}

void TGIFSubImage::ImportIndexedBitmap(const TBitmap& bitmap)
{
    LocalMap.LoadPalette(bitmap.Palette());
    const int bits = BitsPerPixel(bitmap.PixelFormat());
    const size_t width = static_cast<size_t>(Width());
    for (int y = 0; y < Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        // Rows are copied one at a time because the index buffer has no padding: row 3 of a frame
        // 10 wide starts at byte 30. Formats below 8 bits are unpacked to one byte per pixel.
        uint8_t* indices = FIndexBuffer.data() + static_cast<size_t>(y) * width;
        if (bits == 8)
            std::memcpy(indices, row, width);
        else
            for (int x = 0; x < Width(); ++x)
                indices[x] = GetPackedIndex(row, x, bits);
    }
}

uint8_t TGIFSubImage::FrameFlags() const
{
    return FrameFlagsFor(LocalMap, FDescriptor.PackedFields);
}

void TGIFSubImage::SaveToStream(TStream& stream)
{
    for (const auto& extension : Extensions)
        extension->SaveToStream(stream);
    if (Empty())
        return;
    // Stored before the pixels are encoded, because a local table clears the interlace bit and the
    // encoder is told the row order from these stored flags.
    FDescriptor.PackedFields = FrameFlags();
    WriteImageDescriptor(stream, FDescriptor);
    LocalMap.SaveToStream(stream);

    // Without a table of its own the frame's indices refer to the global one.
    const bool ownTable = LocalMap.Count() > 0;
    const int bits = ownTable ? LocalMap.TableBits() : Image().BitsPerPixel();
    // Without a local table the count comes from the image's bit depth, 8 bits giving 256 colours.
    const int colors = ownTable ? LocalMap.Count() : 1 << bits;
    CreateEncoder(Image().FrameEncoding)
        ->EncodeFrame(stream, bits, Width(), Height(), Interlaced(), FIndexBuffer.data(), colors);
}

uint8_t FrameFlagsFor(const TGIFColorMap& localMap, uint8_t packedFields)
{
    if (localMap.Count() == 0)
        return packedFields & (InterlacedFlag | ReservedFlags);
    // An unsorted table of 8 bits gives 0x80 | 7 = 0x87, a sorted one 0xA7; the size field holds
    // the bits less one, and the old flags are dropped.
    return static_cast<uint8_t>(LocalTableFlag | (localMap.UsageSorted() ? SortedLocalTableFlag : 0) |
                                ((localMap.TableBits() - 1) & 0x07));
}

void WriteImageDescriptor(TStream& stream, const TImageDescriptor& descriptor)
{
    // Built field by field, as the struct may contain padding: the separator, four 16-bit fields
    // and the flags make ten bytes.
    std::vector<uint8_t> bytes = {descriptor.Separator};
    for (uint16_t field : {descriptor.Left, descriptor.Top, descriptor.Width, descriptor.Height})
        AppendLE16(bytes, field);
    bytes.push_back(descriptor.PackedFields);
    stream.WriteBuffer(bytes.data(), bytes.size());
}
