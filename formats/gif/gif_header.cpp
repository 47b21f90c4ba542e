/*
 * Turns the image's current state into the first bytes of a saved GIF. The flags are recomputed
 * from the global table and the frames' local ones, so a save ignores whatever PackedFields held
 * before. The descriptor goes out as one 13-byte write, and the global table follows it.
 */
#include "formats/gif/gif_header.h"

#include <vector>

#include "platform/byte_order.h"
#include "platform/streams.h"
#include "formats/gif/gif_image.h"
#include "formats/gif/gif_messages.h"

void TGIFHeader::Clear()
{
    LogicalScreen.ScreenWidth = LogicalScreen.ScreenHeight = 0;
    // Emptied before the flags are computed, because ScreenFlags measures this table.
    GlobalMap.Clear();
    LogicalScreen.PackedFields = ScreenFlags();
}

uint8_t TGIFHeader::ScreenFlags() const
{
    return ScreenFlagsFor(Image().BitsPerPixel(), GlobalMap);
}

void TGIFHeader::SaveToStream(TStream& stream)
{
    const TGIFVersion version = Image().Version();
    if (version == gvUnknown)
        throw GIFException(SGIFUnsupportedVersion);
    LogicalScreen.PackedFields = ScreenFlags();
    WriteScreenDescriptor(stream, version, LogicalScreen);
    GlobalMap.SaveToStream(stream);
}

// The resolution and size fields are filled from the largest table even when
// no global table follows; with no table at all both fields are all ones.
uint8_t ScreenFlagsFor(int bitsPerPixel, const TGIFColorMap& globalMap)
{
    // 4 bits put 3 in both fields, giving 0x33; 0 bits give -1, which the masks turn into 0x77.
    const int colorResolution = bitsPerPixel - 1;
    int flags = ((colorResolution * 16) & 0x70) | ((bitsPerPixel - 1) & 0x07);
    if (globalMap.Count() > 0)
        flags |= 0x80 | (globalMap.UsageSorted() ? 0x08 : 0);
    return static_cast<uint8_t>(flags);
}

void WriteScreenDescriptor(TStream& stream, TGIFVersion version, const TLogicalScreenDescriptor& screen)
{
    const char* signature = version == gv87a ? "GIF87a" : "GIF89a";
    // Six characters only, without the literal's terminating null.
    std::vector<uint8_t> bytes(signature, signature + 6);
    AppendLE16(bytes, screen.ScreenWidth);
    AppendLE16(bytes, screen.ScreenHeight);
    bytes.push_back(screen.PackedFields);
    bytes.push_back(screen.BackgroundColorIndex);
    bytes.push_back(screen.AspectRatio);
    stream.WriteBuffer(bytes.data(), bytes.size());
}
