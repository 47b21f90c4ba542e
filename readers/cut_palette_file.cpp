/*
 * Turns a palette file into a palette: it loads the leading blocks into memory, takes the highest
 * index from the header, then walks the entries, skipping the unused tail of each block. A file
 * that is too short or names too many colours raises a load error instead of giving a partial
 * palette.
 */
#include "readers/cut_palette_file.h"

#include <algorithm>
#include <vector>

#include "imaging/reader_base.h"
#include "platform/endian_bytes.h"
#include "platform/streams.h"

namespace {

constexpr const char* STooManyColours =
    "Cannot load image. The palette file %s names %s colours; a Dr. Halo image has at most 256.";
constexpr const char* SPaletteCutShort = "Cannot load image. The palette file %s is cut short.";
constexpr size_t BlockSize = 512;
constexpr size_t HeaderSize = 40;
constexpr size_t HighestIndexOffset = 12;
constexpr size_t EntrySize = 6;
// An entry starting beyond this offset would cross into the next block.
constexpr size_t LastEntryStart = BlockSize - EntrySize;
// 256 entries end in the fourth block.
constexpr int64_t MostBytesRead = 4 * BlockSize;

std::vector<uint8_t> ReadPaletteBlocks(const std::string& fileName)
{
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(stream.Size(), MostBytesRead)));
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// Each level is a 16-bit value of which the low byte counts.
TPaletteEntry EntryAt(const TEndianBytes& file, size_t offset)
{
    return {file.Read8(offset).value(), file.Read8(offset + 2).value(), file.Read8(offset + 4).value(), 0};
}

}  // namespace

TPalette ReadCUTPaletteFile(const std::string& fileName)
{
    const std::vector<uint8_t> bytes = ReadPaletteBlocks(fileName);
    const TEndianBytes file(bytes.data(), bytes.size());
    const std::optional<uint16_t> highestIndex = file.Read16(HighestIndexOffset);
    if (!highestIndex)
        DOzeriduZoDezazov::RaiseLoadError(SPaletteCutShort, {fileName});
    if (*highestIndex >= MaxPaletteEntries)
        DOzeriduZoDezazov::RaiseLoadError(STooManyColours, {fileName, std::to_string(*highestIndex + 1)});
    // The field holds the highest index, not a count: 15 makes 16 entries.
    TPalette palette(*highestIndex + 1u);
    size_t offset = HeaderSize;
    for (TPaletteEntry& entry : palette) {
        // The first block holds 78 entries after its header: the last starts at 502, and the next
        // would start at 508, beyond 506, so it moves to 512. Later full blocks hold 85.
        if (offset % BlockSize > LastEntryStart)
            offset += BlockSize - offset % BlockSize;
        // Must precede EntryAt, which takes its values without checking that they exist.
        if (!file.Holds(offset, EntrySize))
            DOzeriduZoDezazov::RaiseLoadError(SPaletteCutShort, {fileName});
        entry = EntryAt(file, offset);
        offset += EntrySize;
    }
    return palette;
}
