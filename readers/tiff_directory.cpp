/*
 * Reads the tag directories of classic TIFF and BigTIFF files, whose layouts differ just in the
 * sizes LayoutOf gives. ParseTIFFHeader finds byte order, version and first directory;
 * TTIFFDirectory::Read then loads one directory, keeps the entries whose values the file can hold,
 * sorts them and returns the offset of the next. Lookups go through FindTag, and Values takes an
 * entry's bytes from the entry itself or, only when asked, from the file. Reads past the end come
 * back short, and the lookups turn what is missing into defaults, zeros or shorter lists.
 */
#include "readers/tiff_directory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "imaging/bounded_read.h"
#include "platform/endian_bytes.h"
#include "platform/streams.h"

namespace {

enum TFieldType : uint16_t {
    ftByte = 1,
    ftASCII,
    ftShort,
    ftLong,
    ftRational,
    ftSByte,
    ftUndefined,
    ftSShort,
    ftSLong,
    ftSRational,
    ftFloat,
    ftDouble,
    ftIFD,
    ftLong8 = 16,
    ftSLong8,
    ftIFD8,
};

// Bytes per value by field type; 0 for types this reader does not know.
size_t ElementSize(uint16_t type)
{
    static constexpr std::array<uint8_t, 19> Sizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    return type < Sizes.size() ? Sizes[type] : 0;
}

// An unsigned number of 1, 2, 4 or 8 bytes at At.
std::optional<uint64_t> ReadNumber(const TEndianBytes& bytes, size_t at, size_t size)
{
    switch (size) {
    case 1: return bytes.Read8(at);
    case 2: return bytes.Read16(at);
    case 4: return bytes.Read32(at);
    default: {
        // Two halves of 4 bytes, the first being the high one in big-endian files: 00 00 00 01 and
        // 00 00 00 02 give 2^32 + 2.
        const auto first = bytes.Read32(at), second = bytes.Read32(at + 4);
        if (!first || !second)
            return std::nullopt;
        return bytes.BigEndian() ? (uint64_t{*first} << 32) | *second : (uint64_t{*second} << 32) | *first;
    }
    }
}

// Values beyond 32 bits stay as large as they can, so that they fail the
// checks that a wrapped value might pass.
uint32_t SaturatedTo32Bits(uint64_t value)
{
    return uint32_t(std::min<uint64_t>(value, UINT32_MAX));
}

// Where the parts of a directory lie in each layout.
struct TDirectoryLayout {
    size_t CountSize;  // of the entry count before the entries
    size_t EntrySize;
    size_t FieldSize;  // of the value field that closes an entry, and of the next directory's offset
};

TDirectoryLayout LayoutOf(const TTIFFFile& file)
{
    // An entry is tag (2), type (2), count and value field: 2 + 2 + 8 + 8 = 20 bytes in BigTIFF, 2
    // + 2 + 4 + 4 = 12 otherwise.
    return file.BigTIFF() ? TDirectoryLayout{8, 20, 8} : TDirectoryLayout{2, 12, 4};
}

bool IsByteType(uint16_t type)
{
    return type == ftByte || type == ftASCII || type == ftSByte || type == ftUndefined;
}

bool IsIntegerType(uint16_t type)
{
    return IsByteType(type) || type == ftShort || type == ftSShort || type == ftLong || type == ftSLong ||
           type == ftIFD || type == ftLong8 || type == ftSLong8 || type == ftIFD8;
}

// Counts too large for any file give a size no file holds instead of wrapping.
uint64_t ValueBytes(const TTIFFEntry& entry)
{
    // Below 2^56 the product cannot wrap, since no element is larger than 8 = 2^3 bytes.
    return entry.Count >> 56 != 0 ? UINT64_MAX : entry.Count * ElementSize(entry.Type);
}

}  // namespace

// Offsets count from origin, where the TIFF data starts within the stream; an origin beyond the
// end leaves a size of 0, and nothing is read.
TTIFFFile::TTIFFFile(TStream& stream, uint64_t origin)
    : FStream(stream), FOrigin(origin), FSize(uint64_t(std::max<int64_t>(stream.Size() - int64_t(origin), 0)))
{
}

std::vector<uint8_t> TTIFFFile::ReadAt(uint64_t offset, uint64_t count) const
{
    std::vector<uint8_t> bytes;
    ReadAt(offset, count, bytes);
    return bytes;
}

void TTIFFFile::ReadAt(uint64_t offset, uint64_t count, std::vector<uint8_t>& bytes) const
{
    // Clamped before allocating, so a huge count takes no more memory than the file has left: size
    // 100, offset 90 and count 40 give 10 bytes.
    bytes.resize(offset < FSize ? std::min(count, FSize - offset) : 0);
    bytes.resize(ReadInto(offset, bytes.data(), bytes.size()));
}

size_t TTIFFFile::ReadInto(uint64_t offset, uint8_t* target, size_t count) const
{
    if (offset >= FSize)
        return 0;
    return ReadAtMost(FStream, int64_t(FOrigin + offset), target, count);
}

std::optional<TTIFFHeader> ParseTIFFHeader(const uint8_t* data, size_t size)
{
    TEndianBytes bytes(data, size);
    if (!bytes.ReadByteOrder())
        return std::nullopt;
    const auto version = bytes.Read16(2);
    if (version == 42) {
        const auto offset = bytes.Read32(4);
        return offset ? std::optional(TTIFFHeader{bytes.BigEndian(), 42, *offset}) : std::nullopt;
    }
    // BigTIFF names the size of its offsets (8) and a reserved 0.
    const auto offset = ReadNumber(bytes, 8, 8);
    // Missing bytes give empty optionals, which equal no number, so data too short fails these
    // tests as well.
    if (version != 43 || bytes.Read16(4) != 8 || bytes.Read16(6) != 0 || !offset)
        return std::nullopt;
    return TTIFFHeader{bytes.BigEndian(), 43, *offset};
}

// Steps along the chain of directories without loading entries. The answer 0 means there is no
// next one, or that its offset could not be read.
uint64_t TTIFFDirectory::NextOffset(const TTIFFFile& file, uint64_t offset)
{
    const TDirectoryLayout layout = LayoutOf(file);
    const std::vector<uint8_t> countBytes = file.ReadAt(offset, layout.CountSize);
    const auto count =
        ReadNumber(TEndianBytes(countBytes.data(), countBytes.size(), file.BigEndian()), 0, layout.CountSize);
    // A file of 1200 bytes has room for at most 1200 / 12 = 100 classic entries; checking by
    // division also keeps the product below from wrapping.
    if (!count || *count > file.Size() / layout.EntrySize)
        return 0;
    const std::vector<uint8_t> next =
        file.ReadAt(offset + layout.CountSize + *count * layout.EntrySize, layout.FieldSize);
    return ReadNumber(TEndianBytes(next.data(), next.size(), file.BigEndian()), 0, layout.FieldSize).value_or(0);
}

uint64_t TTIFFDirectory::Read(const TTIFFFile& file, uint64_t offset)
{
    // Only the address is kept and values are fetched later, so the file must outlive the use of
    // this directory.
    FFile = &file;
    FEntries.clear();
    const TDirectoryLayout layout = LayoutOf(file);
    const std::vector<uint8_t> countBytes = file.ReadAt(offset, layout.CountSize);
    // More entries than the file holds: those it holds are read.
    const uint64_t count = std::min<uint64_t>(
        ReadNumber(TEndianBytes(countBytes.data(), countBytes.size(), file.BigEndian()), 0, layout.CountSize)
            .value_or(0),
        file.Size() / layout.EntrySize + 1);
    const std::vector<uint8_t> block =
        file.ReadAt(offset + layout.CountSize, count * layout.EntrySize + layout.FieldSize);
    const TEndianBytes bytes(block.data(), block.size(), file.BigEndian());
    const size_t valueAt = layout.EntrySize - layout.FieldSize;
    // An entry cut off at the end of the file stops the loop; for whole ones the reads below
    // cannot come back empty.
    for (size_t i = 0; i < count && bytes.Holds(i * layout.EntrySize, layout.EntrySize); ++i) {
        const size_t at = i * layout.EntrySize;
        TTIFFEntry entry{*bytes.Read16(at), *bytes.Read16(at + 2), *ReadNumber(bytes, at + 4, layout.FieldSize),
                         *ReadNumber(bytes, at + valueAt, layout.FieldSize), {}};
        // The raw bytes are kept beside the number because short values sit at the front of the
        // field: a big-endian short 5 is 00 05 00 00, which as a 4-byte number is 327680.
        std::memcpy(entry.FieldBytes, block.data() + at + valueAt, layout.FieldSize);
        const uint64_t valueBytes = ValueBytes(entry);
        // Three shorts need 6 bytes: they fit a BigTIFF field but must lie elsewhere in a classic
        // file. An entry dropped here looks absent to the lookups.
        if (ElementSize(entry.Type) != 0 && (valueBytes <= layout.FieldSize || file.Holds(entry.Field, valueBytes)))
            FEntries.push_back(entry);
    }
    // Sorted for the binary search; of repeated tags the first one counts.
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const TTIFFEntry& a, const TTIFFEntry& b) { return a.Tag < b.Tag; });
    // When the count was capped, this position lies past the block and the answer is 0, which ends
    // the chain.
    return ReadNumber(bytes, count * layout.EntrySize, layout.FieldSize).value_or(0);
}

const TTIFFEntry* TTIFFDirectory::FindTag(uint16_t tag) const
{
    const auto found = std::lower_bound(FEntries.begin(), FEntries.end(), tag,
                                        [](const TTIFFEntry& entry, uint16_t t) { return entry.Tag < t; });
    return found != FEntries.end() && found->Tag == tag ? &*found : nullptr;
}

size_t TTIFFDirectory::FieldSize() const
{
    return LayoutOf(*FFile).FieldSize;
}

std::vector<uint8_t> TTIFFDirectory::Values(const TTIFFEntry& entry) const
{
    const uint64_t bytes = ValueBytes(entry);
    if (bytes <= FieldSize())
        return std::vector<uint8_t>(entry.FieldBytes, entry.FieldBytes + bytes);
    return FFile->ReadAt(entry.Field, bytes);
}

// Value Index of the entry as a number: integers as they are, fractions as
// quotients (0 for a zero denominator).
std::optional<double> TTIFFDirectory::Number(const TTIFFEntry& entry, const std::vector<uint8_t>& values,
                                             uint32_t index) const
{
    const TEndianBytes bytes(values.data(), values.size(), FFile->BigEndian());
    const size_t at = size_t{index} * ElementSize(entry.Type);
    switch (entry.Type) {
    case ftByte:
    case ftASCII:
    case ftUndefined: return bytes.Read8(at);
    // Signed and fractional types read missing bytes as 0, unlike the unsigned ones, which give no
    // number. The cast restores the sign: 0xFF becomes -1.
    case ftSByte: return int8_t(bytes.Read8(at).value_or(0));
    case ftShort: return bytes.Read16(at);
    case ftSShort: return int16_t(bytes.Read16(at).value_or(0));
    case ftLong:
    case ftIFD: return bytes.Read32(at);
    case ftSLong: return int32_t(bytes.Read32(at).value_or(0));
    case ftLong8:
    case ftIFD8: {
        const auto value = ReadNumber(bytes, at, 8);
        return value ? std::optional<double>(double(*value)) : std::nullopt;
    }
    case ftSLong8: return double(int64_t(ReadNumber(bytes, at, 8).value_or(0)));
    case ftRational:
    case ftSRational: {
        const uint32_t numerator = bytes.Read32(at).value_or(0), denominator = bytes.Read32(at + 4).value_or(0);
        if (denominator == 0)
            return 0.0;
        if (entry.Type == ftSRational)
            return double(int32_t(numerator)) / double(int32_t(denominator));
        return double(numerator) / double(denominator);
    }
    case ftFloat: {
        const uint32_t bits = bytes.Read32(at).value_or(0);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    default: return std::nullopt;
    }
}

uint32_t TTIFFDirectory::TagValue(uint16_t tag, uint32_t defaultValue) const
{
    const TTIFFEntry* entry = FindTag(tag);
    if (entry == nullptr)
        return defaultValue;
    // With any count but 1 this is the field as a number: the offset of the values, or the packed
    // values when they fit.
    if (entry->Count != 1)
        return SaturatedTo32Bits(entry->Field);
    if (!IsIntegerType(entry->Type) || entry->Type == ftASCII || entry->Type == ftSByte || entry->Type == ftUndefined)
        return defaultValue;
    // Taken from the bytes, not from Field, which holds a shifted number for short values in
    // big-endian files.
    const std::vector<uint8_t> values = Values(*entry);
    const TEndianBytes bytes(values.data(), values.size(), FFile->BigEndian());
    return SaturatedTo32Bits(ReadNumber(bytes, 0, ElementSize(entry->Type)).value_or(0));
}

uint64_t TTIFFDirectory::TagValueAndCount(uint16_t tag, uint64_t& count) const
{
    const TTIFFEntry* entry = FindTag(tag);
    count = entry != nullptr ? entry->Count : 0;
    return entry != nullptr ? entry->Field : 0;
}

float TTIFFDirectory::TagRational(uint16_t tag, float defaultValue) const
{
    const TTIFFEntry* entry = FindTag(tag);
    if (entry == nullptr || entry->Count != 1)
        return defaultValue;
    // The default serves types Number cannot convert; a zero denominator gives 0, not the default.
    return float(Number(*entry, Values(*entry), 0).value_or(defaultValue));
}

std::vector<uint32_t> TTIFFDirectory::TagArray(uint16_t tag) const
{
    const std::vector<uint64_t> numbers = TagOffsets(tag);
    std::vector<uint32_t> narrow(numbers.size());
    std::transform(numbers.begin(), numbers.end(), narrow.begin(), SaturatedTo32Bits);
    return narrow;
}

std::vector<uint64_t> TTIFFDirectory::TagOffsets(uint16_t tag) const
{
    const TTIFFEntry* entry = FindTag(tag);
    if (entry == nullptr || !IsIntegerType(entry->Type))
        return {};
    const std::vector<uint8_t> values = Values(*entry);
    const size_t size = ElementSize(entry->Type);
    // The division drops a number cut off at the end (10 bytes of 4-byte numbers give 2), so each
    // read below succeeds.
    std::vector<uint64_t> numbers(values.size() / size);
    const TEndianBytes bytes(values.data(), values.size(), FFile->BigEndian());
    for (size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = *ReadNumber(bytes, i * size, size);
    return numbers;
}

std::vector<uint8_t> TTIFFDirectory::TagBytes(uint16_t tag) const
{
    const TTIFFEntry* entry = FindTag(tag);
    if (entry == nullptr)
        return {};
    if (IsByteType(entry->Type))
        return Values(*entry);
    std::vector<uint8_t> bytes;
    // Wider integers keep their low 8 bits, so 258 gives 2; fractions and floats give an empty
    // list.
    for (const uint32_t value : TagArray(tag))
        bytes.push_back(uint8_t(value));
    return bytes;
}

std::vector<float> TTIFFDirectory::TagFloatArray(uint16_t tag) const
{
    const TTIFFEntry* entry = FindTag(tag);
    if (entry == nullptr)
        return {};
    const std::vector<uint8_t> values = Values(*entry);
    std::vector<float> numbers;
    // Read kept no type of size 0, so the division holds. Values without a number are skipped, and
    // the list may be shorter than the count.
    for (uint32_t i = 0; i < values.size() / ElementSize(entry->Type); ++i)
        if (const auto number = Number(*entry, values, i))
            numbers.push_back(float(*number));
    return numbers;
}
