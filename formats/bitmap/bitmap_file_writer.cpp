#include <array>
#include <cstdint>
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
    const std::vector<uint8_t>& Data() const { return FBytes; }

private:
    std::vector<uint8_t> FBytes;
};

// The colour table of an indexed bitmap: its palette, at most 2^bits entries.
size_t ColourTableEntries(const TBitmap& bitmap)
{
    if (!IsIndexed(bitmap.PixelFormat()))
        return 0;
    const size_t limit = size_t{1} << BitsPerPixel(bitmap.PixelFormat());
    return std::min(bitmap.Palette().size(), limit);
}

}  // namespace

void WriteBitmapFile(TStream& stream, const TBitmap& bitmap)
{
    if (bitmap.Empty())
        return;
    const TPixelFormat format = bitmap.PixelFormat();
    const bool bitfields = format == pf16bit;
    const uint32_t tableEntries = static_cast<uint32_t>(ColourTableEntries(bitmap));
    const uint32_t tableBytes = bitfields ? 12 : tableEntries * 4;
    const uint32_t pixelOffset = FileHeaderSize + InfoHeaderSize + tableBytes;
    const uint64_t imageSize = static_cast<uint64_t>(bitmap.RowSize()) * static_cast<uint32_t>(bitmap.Height());

    THeaderWriter header;
    header.Bytes("BM", 2);
    header.U32(static_cast<uint32_t>(pixelOffset + imageSize));
    header.U16(0);
    header.U16(0);
    header.U32(pixelOffset);
    header.U32(InfoHeaderSize);
    header.U32(static_cast<uint32_t>(bitmap.Width()));
    header.U32(static_cast<uint32_t>(bitmap.Height()));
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
        const TPaletteEntry& entry = bitmap.Palette()[i];
        header.U32(entry.Blue | (entry.Green << 8) | (entry.Red << 16));
    }
    stream.WriteBuffer(header.Data().data(), header.Data().size());
    // The stored rows are already bottom-up with zero filler: one write.
    stream.WriteBuffer(bitmap.Bits(), static_cast<size_t>(imageSize));
}
