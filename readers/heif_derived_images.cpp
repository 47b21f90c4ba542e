#include "readers/heif_derived_images.h"

#include <vector>

namespace {

struct TDerivedItem {
    uint32_t Id;
    size_t SizeOffset;  // of the output width in its description
};

// A number of 0, 2, 4 or 8 bytes, as the boxes size their fields.
std::optional<uint64_t> ReadNumber(const TEndianBytes& bytes, size_t at, size_t size)
{
    if (size == 0)
        return 0;
    if (size == 2)
        return bytes.Read16(at);
    const auto high = bytes.Read32(at);
    if (size == 4 || !high)
        return high;
    const auto low = bytes.Read32(at + 4);
    if (size != 8 || !low)
        return std::nullopt;
    return uint64_t{*high} << 32 | *low;
}

// The grid and overlay items of the item information box ("infe" entries
// of version 2 and 3 name their type).
std::vector<TDerivedItem> DerivedItems(const TEndianBytes& bytes, TBoxSpan meta)
{
    std::vector<TDerivedItem> items;
    const auto information = ChildBox(bytes, meta, FourCC("iinf"), VersionAndFlags);
    if (!information)
        return items;
    const size_t countBytes = bytes.Read8(information->Begin - VersionAndFlags) == 0 ? 2 : 4;
    FindBox(bytes, {information->Begin + countBytes, information->End}, [&](uint32_t type, TBoxSpan entry) {
        const TEndianBytes fields(bytes.Data(), entry.End, true);  // reads end with the entry
        const auto version = fields.Read8(entry.Begin);
        if (type != FourCC("infe") || !version || *version < 2)
            return false;
        const size_t idBytes = *version == 2 ? 2 : 4;
        const auto id = ReadNumber(fields, entry.Begin + 4, idBytes);
        const auto itemType = fields.Read32(entry.Begin + 4 + idBytes + 2);
        // Grids: version, flags, rows, columns; overlays: version, flags, four fill values.
        if (id && itemType == FourCC("grid"))
            items.push_back({static_cast<uint32_t>(*id), 4});
        else if (id && itemType == FourCC("iovl"))
            items.push_back({static_cast<uint32_t>(*id), 10});
        return false;
    });
    return items;
}

// Where the item's data begins, from the item location box: in the file, or
// in the item data box ("idat").
std::optional<size_t> ItemDataOffset(const TEndianBytes& bytes, TBoxSpan meta, uint32_t wanted)
{
    const auto location = ChildBox(bytes, meta, FourCC("iloc"), VersionAndFlags);
    if (!location)
        return std::nullopt;
    const TEndianBytes fields(bytes.Data(), location->End, true);  // reads end with the box
    const auto version = fields.Read8(location->Begin - VersionAndFlags);
    const auto sizes = fields.Read16(location->Begin);
    if (!version || !sizes)
        return std::nullopt;
    const bool methods = *version == 1 || *version == 2;
    const unsigned offsetSize = *sizes >> 12, lengthSize = (*sizes >> 8) & 15, baseSize = (*sizes >> 4) & 15;
    const unsigned indexSize = methods ? *sizes & 15 : 0;
    const size_t idBytes = *version < 2 ? 2 : 4;
    size_t at = location->Begin + 2;
    const auto count = ReadNumber(fields, at, idBytes);
    at += idBytes;
    for (uint64_t item = 0; count && item < *count && at < location->End; ++item) {
        const auto id = ReadNumber(fields, at, idBytes);
        at += idBytes;
        const auto method = methods ? fields.Read16(at) : std::optional<uint16_t>(0);
        at += (methods ? 2 : 0) + 2;  // and the data reference index
        const auto base = ReadNumber(fields, at, baseSize);
        at += baseSize;
        const auto extents = fields.Read16(at);
        at += 2;
        const auto firstOffset = ReadNumber(fields, at + indexSize, offsetSize);
        if (!id || !method || !base || !extents)
            return std::nullopt;
        if (*id == wanted && *extents > 0 && firstOffset) {
            const uint64_t offset = *base + *firstOffset;
            if ((*method & 15) == 0)
                return offset < bytes.Size() ? std::optional<size_t>(offset) : std::nullopt;
            const auto data = ChildBox(bytes, meta, FourCC("idat"));
            if ((*method & 15) != 1 || !data || offset >= data->End - data->Begin)
                return std::nullopt;
            return data->Begin + static_cast<size_t>(offset);
        }
        at += size_t{*extents} * (indexSize + offsetSize + lengthSize);
    }
    return std::nullopt;
}

}  // namespace

TPictureSize LargestDerivedPicture(const TEndianBytes& bytes, TBoxSpan meta)
{
    TPictureSize largest;
    for (const TDerivedItem& item : DerivedItems(bytes, meta)) {
        const auto data = ItemDataOffset(bytes, meta, item.Id);
        const auto flags = data ? bytes.Read8(*data + 1) : std::nullopt;
        if (!flags)
            continue;
        const bool wide = *flags & 1;  // 32-bit sizes, else 16-bit
        const size_t at = *data + item.SizeOffset;
        const size_t sizeBytes = wide ? 4 : 2;
        const auto width = ReadNumber(bytes, at, sizeBytes);
        const auto height = ReadNumber(bytes, at + sizeBytes, sizeBytes);
        // An unreadable description is the library's to refuse.
        if (width && height)
            largest.Grow({static_cast<uint32_t>(*width), static_cast<uint32_t>(*height)});
    }
    return largest;
}
