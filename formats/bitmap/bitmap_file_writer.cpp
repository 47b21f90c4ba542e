/*
 * Builds the headers of a Windows bitmap file in memory and writes a bitmap as those headers
 * followed by its pixel rows. BitmapFileHeaders works out the sizes and offsets first, then
 * appends the fields through THeaderWriter in file order. It needs only a size, a format and a
 * palette, so TBitmapRowWriter can use it without a bitmap.
 */
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/bitmap.h"
#include "formats/bitmap/bitmap_file.h"
#include "platform/byte_order.h"
#include "platform/streams.h"

namespace {

constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;

class THeaderWriter {
public:
    void U16(uint32_t value) { AppendLE16(FBytes, static_cast<uint16_t>(value)); }
    void U32(uint32_t value) { AppendLE32(FBytes, value); }
    void Bytes(const char* text, size_t count) { FBytes.insert(FBytes.end(), text, text + count); }
    std::vector<uint8_t> Take() { return std::move(FBytes); }

private:
    std::vector<uint8_t> FBytes;
};

// The colour table of an indexed bitmap: its palette, at most 2^bits entries.
size_t ColourTableEntries(TPixelFormat format, const TPalette& palette)
{
    if (!IsIndexed(format))
        return 0;
    // Indexes of a 4-bit bitmap reach only 15, so a longer palette is cut to 16 entries.
    const size_t limit = size_t{1} << BitsPerPixel(format);
    return std::min(palette.size(), limit);
}

}  // namespace

std::vector<uint8_t> BitmapFileHeaders(int width, int height, TPixelFormat format, const TPalette& palette)
{
    const bool bitfields = format == pf16bit;
    const uint32_t tableEntries = static_cast<uint32_t>(ColourTableEntries(format, palette));
    // Either three 4-byte masks or 4 bytes per colour stand before the pixels: with 256 colours
    // the pixels start at 14 + 40 + 1024 = 1078.
    const uint32_t tableBytes = bitfields ? 12 : tableEntries * 4;
    const uint32_t pixelOffset = FileHeaderSize + InfoHeaderSize + tableBytes;
    const uint64_t imageSize = uint64_t{RowSizeFor(format, width)} * static_cast<uint32_t>(height);

    THeaderWriter header;
    header.Bytes("BM", 2);
    header.U32(static_cast<uint32_t>(pixelOffset + imageSize));
    header.U16(0);
    header.U16(0);
    header.U32(pixelOffset);
    header.U32(InfoHeaderSize);
    header.U32(static_cast<uint32_t>(width));
    // A positive height declares the rows bottom-up, as they are written.
    header.U32(static_cast<uint32_t>(height));
    header.U16(1);
    header.U16(static_cast<uint32_t>(BitsPerPixel(format)));
    header.U32(bitfields ? BiBitfields : BiRgb);
    header.U32(static_cast<uint32_t>(imageSize));
    header.U32(0);
    header.U32(0);
    header.U32(tableEntries);
    header.U32(0);
    if (bitfields) {
        header.U32(0xF800);
        header.U32(0x07E0);
        header.U32(0x001F);
    }
    for (uint32_t i = 0; i < tableEntries; ++i) {
        const TPaletteEntry& entry = palette[i];
        // Little-endian order puts blue first and a zero last: red 1, green 2, blue 3 give
        // 0x00010203, stored as 03 02 01 00.
        header.U32(entry.Blue | (entry.Green << 8) | (entry.Red << 16));
    }
    return header.Take();
}

void WriteBitmapFile(TStream& stream, const TBitmap& bitmap)
{
    // An empty bitmap leaves the stream untouched, without even headers.
    if (bitmap.Empty())
        return;
    const std::vector<uint8_t> headers =
        BitmapFileHeaders(bitmap.Width(), bitmap.Height(), bitmap.PixelFormat(), bitmap.Palette());
    stream.WriteBuffer(headers.data(), headers.size());
    // The stored rows are already bottom-up with zero filler: one write.
    stream.WriteBuffer(bitmap.Bits(), bitmap.RowSize() * static_cast<size_t>(bitmap.Height()));
}
