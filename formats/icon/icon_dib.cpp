/*
 * Converts between the bitmap form of an icon image and top-down pixels with coverage. Both
 * readers start with ReadLayout, which derives the offsets from the header and refuses an entry
 * too short for them, so the later steps index the entry without testing again. Decoding unpacks
 * the colours first and settles A afterwards, from the alpha bytes or the mask, because the mask
 * may have to replace an alpha that says nothing. Encoding writes the header, the colour rows and
 * the mask rows in that order.
 */
#include "formats/icon/icon_dib.h"

#include "platform/exceptions.h"
#include "platform/byte_order.h"
#include "platform/messages.h"

namespace {

constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kUncompressed = 0;

// Where the parts of a DIB entry lie; every offset is checked against the
// entry size.
struct TDibLayout {
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    size_t ColourTableOffset = 0;
    size_t ColourTableEntries = 0;
    size_t XorOffset = 0;
    size_t XorRowSize = 0;
    size_t MaskOffset = 0;
    size_t MaskRowSize = 0;
    bool HasMask = true;
};

[[noreturn]] void RaiseInvalidIcon()
{
    throw EInvalidGraphic(SInvalidIcon);
}

// Bytes in a row filled up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, and (72 + 31) /
// 32 * 4 gives 12 bytes instead of 9.
size_t RowSize(int width, int bitCount)
{
    return (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
}

bool SupportedBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
}

TPixelFormat FormatOf(int bitCount)
{
    switch (bitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 24: return pf24bit;
    default: return pf32bit;
    }
}

size_t ColourTableEntries(int bitCount, uint32_t coloursUsed)
{
    // Deeper images get no table here, whatever count their header gives, so their colour rows
    // start right after the header.
    if (bitCount > 8)
        return 0;
    const uint32_t limit = 1u << bitCount;
    if (coloursUsed > limit)
        RaiseInvalidIcon();
    // A count of 0 stands for the full table: 16 entries at 4 bits, 256 at 8.
    return coloursUsed == 0 ? limit : coloursUsed;
}

TDibLayout ReadLayout(std::span<const uint8_t> head, size_t entrySize)
{
    // The last field read below ends at byte 36, so this check must come before any of them.
    if (head.size() < kInfoHeaderSize)
        RaiseInvalidIcon();
    const uint8_t* data = head.data();
    const uint32_t headerSize = ReadLE32(data);
    const auto width = static_cast<int32_t>(ReadLE32(data + 4));
    // The height counts the colour rows and the mask rows.
    const auto doubleHeight = static_cast<int32_t>(ReadLE32(data + 8));
    TDibLayout layout;
    layout.BitCount = ReadLE16(data + 14);
    // Limits both sides to 1..MaxIconSide, which keeps the size products below small: at most 4 MB
    // of colour rows. A negative height, the sign of top-down rows, fails the test against 2. A
    // header longer than 40 bytes is accepted, and its extra fields are skipped.
    if (headerSize < kInfoHeaderSize || headerSize > entrySize || width <= 0 || width > MaxIconSide ||
        doubleHeight < 2 || doubleHeight / 2 > MaxIconSide || !SupportedBitCount(layout.BitCount) ||
        ReadLE32(data + 16) != kUncompressed)
        RaiseInvalidIcon();
    layout.Width = width;
    layout.Height = doubleHeight / 2;
    layout.ColourTableOffset = headerSize;
    layout.ColourTableEntries = ColourTableEntries(layout.BitCount, ReadLE32(data + 32));
    // For 32 x 32 at 4 bits with a full table and a 40-byte header: the colour rows start at 40 +
    // 4 * 16 = 104 and take 16 bytes each, the mask starts at 104 + 512 = 616, and the entry must
    // hold 616 + 4 * 32 = 744 bytes.
    layout.XorOffset = layout.ColourTableOffset + 4 * layout.ColourTableEntries;
    layout.XorRowSize = RowSize(layout.Width, layout.BitCount);
    layout.MaskOffset = layout.XorOffset + layout.XorRowSize * layout.Height;
    layout.MaskRowSize = RowSize(layout.Width, 1);
    // Some writers end a 32-bit image after its colour rows: its alpha says
    // all that a mask would.
    layout.HasMask = !(layout.BitCount == 32 && entrySize == layout.MaskOffset);
    const size_t end = layout.HasMask ? layout.MaskOffset + layout.MaskRowSize * layout.Height : layout.MaskOffset;
    if (end > entrySize)
        RaiseInvalidIcon();
    return layout;
}

TPalette ReadColourTable(std::span<const uint8_t> entry, const TDibLayout& layout)
{
    TPalette palette(layout.ColourTableEntries);
    const uint8_t* quad = entry.data() + layout.ColourTableOffset;
    for (TPaletteEntry& colour : palette) {
        // The table stores blue first and the palette takes red first, so the outer two bytes
        // change places.
        colour = {quad[2], quad[1], quad[0], 0};
        quad += 4;
    }
    return palette;
}

// Row y counted from the top, of a raster stored bottom-up.
const uint8_t* StoredRow(std::span<const uint8_t> entry, size_t offset, size_t rowSize, int height, int y)
{
    // With a height of 32, row 0 is the last one stored, at 31 row sizes past the offset.
    return entry.data() + offset + rowSize * static_cast<size_t>(height - 1 - y);
}

// Answers whether any alpha byte is set.
bool ReadAlpha(std::span<const uint8_t> entry, const TDibLayout& layout, TIconImage& image)
{
    bool anyAlpha = false;
    for (int y = 0; y < layout.Height; ++y) {
        const uint8_t* row = StoredRow(entry, layout.XorOffset, layout.XorRowSize, layout.Height, y);
        TBGRA* pixel = image.Pixels.data() + static_cast<size_t>(y) * layout.Width;
        for (int x = 0; x < layout.Width; ++x) {
            // Stored even when every alpha turns out to be 0; DecodeDibImage then lets the mask
            // overwrite the values.
            pixel[x].A = row[4 * x + 3];
            anyAlpha = anyAlpha || pixel[x].A != 0;
        }
    }
    return anyAlpha;
}

// A set mask bit marks a pixel where the background shows.
void ApplyMask(std::span<const uint8_t> entry, const TDibLayout& layout, TIconImage& image)
{
    for (int y = 0; y < layout.Height; ++y) {
        const uint8_t* row = StoredRow(entry, layout.MaskOffset, layout.MaskRowSize, layout.Height, y);
        TBGRA* pixel = image.Pixels.data() + static_cast<size_t>(y) * layout.Width;
        for (int x = 0; x < layout.Width; ++x)
            pixel[x].A = GetPackedIndex(row, x, 1) != 0 ? 0 : 255;
    }
}

void AppendInfoHeader(std::vector<uint8_t>& out, const TIconImage& image, uint32_t imageBytes)
{
    AppendLE32(out, kInfoHeaderSize);
    AppendLE32(out, static_cast<uint32_t>(image.Width));
    // Doubled to count the mask rows as well; ReadLayout halves it again.
    AppendLE32(out, static_cast<uint32_t>(2 * image.Height));
    AppendLE16(out, 1);   // planes
    AppendLE16(out, 32);  // bits per pixel
    AppendLE32(out, kUncompressed);
    AppendLE32(out, imageBytes);
    // These 16 bytes bring the 24 written so far to the 40 that the size field announces.
    for (int unused = 0; unused < 4; ++unused)  // resolution and colour counts
        AppendLE32(out, 0);
}

}  // namespace

TIconImageInfo ReadDibInfo(std::span<const uint8_t> head, size_t entrySize)
{
    // The head may be just the first bytes of the entry, so the full size comes separately for the
    // length check.
    const TDibLayout layout = ReadLayout(head, entrySize);
    return {layout.Width, layout.Height, layout.BitCount};
}

TIconImage DecodeDibImage(std::span<const uint8_t> entry)
{
    const TDibLayout layout = ReadLayout(entry, entry.size());
    const TPalette palette = ReadColourTable(entry, layout);
    TIconImage image{layout.Width, layout.Height, std::vector<TBGRA>(static_cast<size_t>(layout.Width) * layout.Height)};
    for (int y = 0; y < layout.Height; ++y)
        UnpackRow(FormatOf(layout.BitCount), palette,
                  StoredRow(entry, layout.XorOffset, layout.XorRowSize, layout.Height, y), layout.Width,
                  image.Pixels.data() + static_cast<size_t>(y) * layout.Width);
    // ReadAlpha runs for 32 bits only, and fills in A as well as answering. If every alpha is 0,
    // the mask decides; with no mask either, the image stays wholly transparent.
    const bool hasAlpha = layout.BitCount == 32 && ReadAlpha(entry, layout, image);
    if (!hasAlpha && layout.HasMask)
        ApplyMask(entry, layout, image);
    return image;
}

std::vector<uint8_t> EncodeDibImage(const TIconImage& image)
{
    // For 32 x 32 the rows take 128 and 4 bytes, so the rasters fill (128 + 4) * 32 = 4224 bytes
    // and the entry 4264.
    const size_t colourRowSize = RowSize(image.Width, 32);
    const size_t maskRowSize = RowSize(image.Width, 1);
    const size_t rasterBytes = (colourRowSize + maskRowSize) * image.Height;
    std::vector<uint8_t> out;
    out.reserve(kInfoHeaderSize + rasterBytes);
    AppendInfoHeader(out, image, static_cast<uint32_t>(rasterBytes));
    // Bottom row first, as StoredRow expects. Four bytes per pixel already end on a 4-byte
    // boundary, so these rows need no padding.
    for (int y = image.Height - 1; y >= 0; --y)
        for (int x = 0; x < image.Width; ++x) {
            const TBGRA& pixel = image.Pixels[static_cast<size_t>(y) * image.Width + x];
            out.insert(out.end(), {pixel.B, pixel.G, pixel.R, pixel.A});
        }
    // Every row sets or clears each of its bits; the padding stays 0.
    std::vector<uint8_t> maskRow(maskRowSize);
    for (int y = image.Height - 1; y >= 0; --y) {
        for (int x = 0; x < image.Width; ++x)
            SetPackedIndex(maskRow.data(), x, 1, image.Pixels[static_cast<size_t>(y) * image.Width + x].A == 0);
        out.insert(out.end(), maskRow.begin(), maskRow.end());
    }
    return out;
}
