/*
 * Fills, searches and saves a colour table kept in a fixed array, of which the first FCount
 * entries are in use. Adding a colour or loading a palette drops the usage-sorted mark, which
 * decides the end a search starts from. Saving pads the table to a power of two.
 */
#include "formats/gif/gif_color_map.h"

#include <algorithm>
#include <vector>

#include "platform/streams.h"
#include "formats/gif/gif_messages.h"

int TGIFColorMap::TableBits() const
{
    // The loop alone would give a single colour 0 bits, hence the minimum of 1; 5 colours give 3.
    int bits = 0;
    while ((1 << bits) < FCount)
        ++bits;
    return FCount == 0 ? 0 : std::max(bits, 1);
}

void TGIFColorMap::Clear()
{
    FCount = 0;
    FUsageSorted = false;
}

int TGIFColorMap::AppendColour(const TGIFColor& colour)
{
    if (FCount == GIFMaxColors)
        throw GIFException(SGIFColorTableOverflow);
    FEntries[static_cast<size_t>(FCount)] = colour;
    FUsageSorted = false;
    return FCount++;
}

// With equal entries present, a sorted table answers the first of them and an unsorted one the
// last.
int TGIFColorMap::FindColour(const TGIFColor& colour) const
{
    if (FUsageSorted) {
        for (int i = 0; i < FCount; ++i)
            if ((*this)[i] == colour)
                return i;
        return -1;
    }
    // Unsorted, the colour appended last is the likeliest to come again.
    for (int i = FCount - 1; i >= 0; --i)
        if ((*this)[i] == colour)
            return i;
    return -1;
}

int TGIFColorMap::AppendDistinctColour(const TGIFColor& colour)
{
    const int found = FindColour(colour);
    return found >= 0 ? found : AppendColour(colour);
}

void TGIFColorMap::LoadPalette(const TPalette& palette)
{
    Clear();
    const size_t count = std::min(palette.size(), FEntries.size());
    for (size_t i = 0; i < count; ++i)
        FEntries[i] = {palette[i].Red, palette[i].Green, palette[i].Blue};
    FCount = static_cast<int>(count);
}

void TGIFColorMap::SaveToStream(TStream& stream) const
{
    if (FCount == 0)
        return;
    // 5 colours make 8 entries, 24 bytes, of which the last 9 stay 0.
    std::vector<uint8_t> bytes(3 * (size_t{1} << TableBits()), 0);
    for (int i = 0; i < FCount; ++i) {
        const TGIFColor& colour = (*this)[i];
        bytes[3 * i] = colour.Red;
        bytes[3 * i + 1] = colour.Green;
        bytes[3 * i + 2] = colour.Blue;
    }
    stream.WriteBuffer(bytes.data(), bytes.size());
}
