#pragma once
// A GIF colour table: up to 256 entries of red, green and blue.
#include <array>

#include "platform/pixel_formats.h"
#include "formats/gif/gif_types.h"

class TStream;

class TGIFColorMap {
public:
    int Count() const { return FCount; }
    const TGIFColor& operator[](int index) const { return FEntries[static_cast<size_t>(index)]; }

    // Entries were reordered by frequency of use; searches then start at the
    // front, where the common colours are.
    bool UsageSorted() const { return FUsageSorted; }
    void SetUsageSorted(bool sorted) { FUsageSorted = sorted; }

    // Bits an index needs: 0 for an empty table, otherwise at least 1.
    int TableBits() const;

    void Clear();
    // Answers the new entry's index; raises "Color table overflow" on a 257th.
    int AppendColour(const TGIFColor& colour);
    // The index of an equal entry, or -1.
    int FindColour(const TGIFColor& colour) const;
    int AppendDistinctColour(const TGIFColor& colour);
    // Replaces every entry with those of a bitmap's palette.
    void LoadPalette(const TPalette& palette);
    // Replaces every entry with Count read from a file; raises "Premature
    // end of data" when the file ends inside them.
    void LoadFromStream(TStream& stream, int count);

    // The entries, then black ones up to the 2^TableBits that the flags
    // declare; nothing for an empty table.
    void SaveToStream(TStream& stream) const;

private:
    std::array<TGIFColor, GIFMaxColors> FEntries{};
    int FCount = 0;
    bool FUsageSorted = false;
};

// The table of the logical screen, used by frames without their own.
class TGIFGlobalColorMap final : public TGIFColorMap {};
// The table of one frame.
class TGIFLocalColorMap final : public TGIFColorMap {};
