#include "readers/heif_derived_images.h"

#include <unordered_map>

namespace {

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
// of version 2 and 3 name their type), each with the offset of the output
// width in its description.
std::unordered_map<uint32_t, size_t> DerivedItems(const TEndianBytes& bytes, TBoxSpan meta)
{
    std::unordered_map<uint32_t, size_t> items;
    const auto information = ChildBox(bytes, meta, FourCC("iinf"), VersionAndFlags);
    if (!information)
        return items;
    const size_t countBytes = bytes.Read8(information->Begin - VersionAndFlags) == 0 ? 2 : 4;
    FindBox(bytes, {information->Begin + countBytes, information->End}, [&](uint32_t type, TBoxSpan entry) {
        const TEndianBytes fields = BoxFields(bytes, entry);
        const auto version = fields.Read8(entry.Begin);
        if (type != FourCC("infe") || !version || *version < 2)
            return false;
        const size_t idBytes = *version == 2 ? 2 : 4;
        const auto id = ReadNumber(fields, entry.Begin + 4, idBytes);
        const auto itemType = fields.Read32(entry.Begin + 4 + idBytes + 2);
        // Grids: version, flags, rows, columns; overlays: version, flags, four fill values.
        if (id && itemType == FourCC("grid"))
            items[static_cast<uint32_t>(*id)] = 4;
        else if (id && itemType == FourCC("iovl"))
            items[static_cast<uint32_t>(*id)] = 10;
        return false;
    });
    return items;
}

// Where each item's data begins, from one pass over the item location box:
// in the file, or in the item data box ("idat"). Only the wanted items are
// kept; an entry that cannot be read ends the pass.
std::unordered_map<uint32_t, size_t> ItemDataOffsets(const TEndianBytes& bytes, TBoxSpan meta,
                                                     const std::unordered_map<uint32_t, size_t>& wanted)
{
    std::unordered_map<uint32_t, size_t> offsets;
    const auto location = ChildBox(bytes, meta, FourCC("iloc"), VersionAndFlags);
    if (!location || wanted.empty())
        return offsets;
    const auto data = ChildBox(bytes, meta, FourCC("idat"));
    const TEndianBytes fields = BoxFields(bytes, *location);
    const auto version = fields.Read8(location->Begin - VersionAndFlags);
    const auto sizes = fields.Read16(location->Begin);
    if (!version || !sizes)
        return offsets;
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
            break;
        at += size_t{*extents} * (indexSize + offsetSize + lengthSize);
        if (!wanted.contains(static_cast<uint32_t>(*id)) || *extents == 0 || !firstOffset ||
            *firstOffset > UINT64_MAX - *base)
            continue;
        const uint64_t offset = *base + *firstOffset;
        if ((*method & 15) == 0 && offset < bytes.Size())
            offsets[static_cast<uint32_t>(*id)] = static_cast<size_t>(offset);
        else if ((*method & 15) == 1 && data && offset < data->End - data->Begin)
            offsets[static_cast<uint32_t>(*id)] = data->Begin + static_cast<size_t>(offset);
    }
    return offsets;
}

}  // namespace

TPictureSize LargestDerivedPicture(const TEndianBytes& bytes, TBoxSpan meta)
{
    TPictureSize largest;
    const std::unordered_map<uint32_t, size_t> items = DerivedItems(bytes, meta);
    for (const auto& [id, data] : ItemDataOffsets(bytes, meta, items)) {
        const auto flags = bytes.Read8(data + 1);
        if (!flags)
            continue;
        const size_t sizeBytes = *flags & 1 ? 4 : 2;  // 32-bit sizes, else 16-bit
        const size_t at = data + items.at(id);
        const auto width = ReadNumber(bytes, at, sizeBytes);
        const auto height = ReadNumber(bytes, at + sizeBytes, sizeBytes);
        // An unreadable description is the library's to refuse.
        if (width && height)
            largest.Grow({static_cast<uint32_t>(*width), static_cast<uint32_t>(*height)});
    }
    return largest;
}
