/*
 * Reads the whole colour map in one piece and then builds a palette according to the entry size.
 * Because the bytes are consumed before the size is looked at, the stream stands behind the map
 * even when the palette comes back empty.
 */
#include "readers/targa_colour_map.h"

#include <algorithm>
#include <vector>

#include "imaging/color_manager.h"
#include "platform/streams.h"
#include "readers/targa_header.h"

namespace {

// Each 5-bit level lands in the top bits of its byte.
TPalette PaletteOf555(const std::vector<uint8_t>& entries)
{
    TPalette palette(std::min(entries.size() / 2, MaxPaletteEntries));
    for (size_t i = 0; i < palette.size(); ++i) {
        const unsigned w = entries[2 * i] | (entries[2 * i + 1] << 8);
        // The shifts leave the low three bits 0, so 0x7FFF gives 248, 248, 248 and not 255; the
        // top bit is ignored.
        palette[i] = {static_cast<uint8_t>((w & 0x7C00) >> 7), static_cast<uint8_t>((w & 0x03E0) >> 2),
                      static_cast<uint8_t>((w & 0x001F) << 3), 0};
    }
    return palette;
}

}  // namespace

TPalette ReadTargaColourMap(TStream& stream, const TTargaHeader& header, const TColorManager& colours)
{
    // Rounded up to whole bytes, so a 15-bit entry takes 2.
    const size_t entryBytes = (header.ColorMapEntryBits + 7u) / 8;
    std::vector<uint8_t> entries(header.ColorMapLength * entryBytes);
    stream.ReadBuffer(entries.data(), entries.size());
    switch (header.ColorMapEntryBits) {
    case 15:
    case 16:
        return PaletteOf555(entries);
    case 24:
        return colours.MakeColourPalette({entries.data()}, 0, header.ColorMapLength, true);
    case 32:
        return colours.MakeColourPalette({entries.data()}, 1, header.ColorMapLength, true);
    default:
        return {};
    }
}
