/*
 * Finds the orientation number in an EXIF block and turns it into a TOrientation. ExifOrientation
 * strips the six-byte marker and passes the rest to TIFFOrientation, which checks the header and
 * follows its offset to the first directory, where FindOrientationValue scans the entries. A read
 * that yields nothing compares unequal to the expected number, so it ends in no result.
 */
#include "imaging/exif_orientation.h"

#include <algorithm>
#include <array>

#include "platform/endian_bytes.h"

namespace {

constexpr std::array<uint8_t, 6> ExifSignature = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t TIFFMagic = 42;
constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t ShortType = 3;
constexpr size_t EntrySize = 12;

bool StartsWithExifSignature(const uint8_t* segment, size_t size)
{
    return size >= ExifSignature.size() && std::equal(ExifSignature.begin(), ExifSignature.end(), segment);
}

// The entry's value when it is the single SHORT that the tag must be; the
// value then sits in the first two bytes of the value field.
std::optional<uint16_t> SingleShortValue(const TEndianBytes& tiff, size_t entry)
{
    if (tiff.Read16(entry + 2) != ShortType || tiff.Read32(entry + 4) != 1u)
        return std::nullopt;
    return tiff.Read16(entry + 8);
}

std::optional<uint16_t> FindOrientationValue(const TEndianBytes& tiff, size_t directory)
{
    const auto entryCount = tiff.Read16(directory);
    // The whole table must fit before the scan starts: 10 entries need 120 bytes after the
    // two-byte count.
    if (!entryCount || !tiff.Holds(directory + 2, size_t{*entryCount} * EntrySize))
        return std::nullopt;
    for (size_t index = 0; index < *entryCount; ++index) {
        const size_t entry = directory + 2 + index * EntrySize;
        // The first entry with the tag decides; when it is malformed, no later duplicate is tried.
        if (tiff.Read16(entry) == OrientationTag)
            return SingleShortValue(tiff, entry);
    }
    return std::nullopt;
}

}  // namespace

bool SwapsSides(TOrientation orientation)
{
    // Relies on the enum's numbering: 5 to 8 are exactly the values that swap the sides.
    return orientation >= TOrientation::Transposed;
}

std::optional<TOrientation> ExifOrientation(const uint8_t* segment, size_t size)
{
    if (!StartsWithExifSignature(segment, size))
        return std::nullopt;
    return TIFFOrientation(segment + ExifSignature.size(), size - ExifSignature.size());
}

std::optional<TOrientation> TIFFOrientation(const uint8_t* structure, size_t size)
{
    // Its offsets count from its first byte.
    TEndianBytes tiff(structure, size);
    if (!tiff.ReadByteOrder() || tiff.Read16(2) != TIFFMagic)
        return std::nullopt;
    const auto firstDirectory = tiff.Read32(4);
    if (!firstDirectory)
        return std::nullopt;
    const auto value = FindOrientationValue(tiff, *firstDirectory);
    if (!value)
        return std::nullopt;
    // A value such as 0 or 9 still gives an answer, unlike a missing tag, and never reaches the
    // cast.
    if (*value < 1 || *value > 8)
        return TOrientation::AsStored;
    return static_cast<TOrientation>(*value);
}

std::optional<TOrientation> ExifBlockOrientation(const uint8_t* block, size_t size)
{
    return StartsWithExifSignature(block, size) ? ExifOrientation(block, size) : TIFFOrientation(block, size);
}
