#include "readers/tiff_directory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/endian_bytes.h"
#include "platform/streams.h"

namespace {

constexpr size_t EntrySize = 12;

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
};

// Bytes per value by field type; 0 for types this reader does not know.
size_t ElementSize(uint16_t type)
{
    static constexpr std::array<uint8_t, 14> Sizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < Sizes.size() ? Sizes[type] : 0;
}

bool IsByteType(uint16_t type)
{
    return type == ftByte || type == ftASCII || type == ftSByte || type == ftUndefined;
}

bool IsIntegerType(uint16_t type)
{
    return IsByteType(type) || type == ftShort || type == ftSShort || type == ftLong || type == ftSLong ||
           type == ftIFD;
}

uint64_t ValueBytes(const TTIFFEntry& entry)
{
    return uint64_t{entry.Count} * ElementSize(entry.Type);
}

}  // namespace

TTIFFFile::TTIFFFile(TStream& stream, uint64_t origin)
    : FStream(stream), FOrigin(origin), FSize(uint64_t(std::max<int64_t>(stream.Size() - int64_t(origin), 0)))
{
}

std::vector<uint8_t> TTIFFFile::ReadAt(uint64_t offset, uint64_t count) const
{
    if (offset >= FSize)
        return {};
    std::vector<uint8_t> bytes(std::min(count, FSize - offset));
    bytes.resize(ReadInto(offset, bytes.data(), bytes.size()));
    return bytes;
}

size_t TTIFFFile::ReadInto(uint64_t offset, uint8_t* target, size_t count) const
{
    if (offset >= FSize || count == 0)
        return 0;
    FStream.SetPosition(int64_t(FOrigin + offset));
    return FStream.Read(target, std::min<uint64_t>(count, FSize - offset));
}

uint32_t TTIFFDirectory::NextOffset(const TTIFFFile& file, uint32_t offset)
{
    const std::vector<uint8_t> countBytes = file.ReadAt(offset, 2);
    const TEndianBytes count(countBytes.data(), countBytes.size(), file.BigEndian());
    if (!count.Read16(0))
        return 0;
    const std::vector<uint8_t> next = file.ReadAt(uint64_t{offset} + 2 + *count.Read16(0) * EntrySize, 4);
    return TEndianBytes(next.data(), next.size(), file.BigEndian()).Read32(0).value_or(0);
}

uint32_t TTIFFDirectory::Read(const TTIFFFile& file, uint32_t offset)
{
    FFile = &file;
    FEntries.clear();
    const std::vector<uint8_t> countBytes = file.ReadAt(offset, 2);
    const auto count = TEndianBytes(countBytes.data(), countBytes.size(), file.BigEndian()).Read16(0);
    if (!count)
        return 0;
    const std::vector<uint8_t> block = file.ReadAt(uint64_t{offset} + 2, *count * EntrySize + 4);
    const TEndianBytes bytes(block.data(), block.size(), file.BigEndian());
    for (size_t i = 0; bytes.Holds(i * EntrySize, EntrySize); ++i) {
        const size_t at = i * EntrySize;
        if (i == *count)
            return *bytes.Read32(at);
        TTIFFEntry entry{*bytes.Read16(at), *bytes.Read16(at + 2), *bytes.Read32(at + 4), *bytes.Read32(at + 8), {}};
        std::memcpy(entry.FieldBytes, block.data() + at + 8, 4);
        const uint64_t valueBytes = ValueBytes(entry);
        if (ElementSize(entry.Type) != 0 && (valueBytes <= 4 || file.Holds(entry.Field, valueBytes)))
            FEntries.push_back(entry);
    }
    // Sorted for the binary search; of repeated tags the first one counts.
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const TTIFFEntry& a, const TTIFFEntry& b) { return a.Tag < b.Tag; });
    return bytes.Read32(*count * EntrySize).value_or(0);
}

const TTIFFEntry* TTIFFDirectory::FindTag(uint16_t tag) const
{
    const auto found = std::lower_bound(FEntries.begin(), FEntries.end(), tag,
                                        [](const TTIFFEntry& entry, uint16_t t) { return entry.Tag < t; });
    return found != FEntries.end() && found->Tag == tag ? &*found : nullptr;
}

std::vector<uint8_t> TTIFFDirectory::Values(const TTIFFEntry& entry) const
{
    const uint64_t bytes = ValueBytes(entry);
    if (bytes <= 4)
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
    case ftSByte: return int8_t(bytes.Read8(at).value_or(0));
    case ftShort: return bytes.Read16(at);
    case ftSShort: return int16_t(bytes.Read16(at).value_or(0));
    case ftLong:
    case ftIFD: return bytes.Read32(at);
    case ftSLong: return int32_t(bytes.Read32(at).value_or(0));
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
    if (entry->Count != 1)
        return entry->Field;
    if (!IsIntegerType(entry->Type) || entry->Type == ftASCII || entry->Type == ftSByte || entry->Type == ftUndefined)
        return defaultValue;
    const std::vector<uint8_t> values = Values(*entry);
    const TEndianBytes bytes(values.data(), values.size(), FFile->BigEndian());
    switch (ElementSize(entry->Type)) {
    case 1: return bytes.Read8(0).value_or(0);
    case 2: return bytes.Read16(0).value_or(0);
    default: return bytes.Read32(0).value_or(0);
    }
}

uint32_t TTIFFDirectory::TagValueAndCount(uint16_t tag, uint32_t& count) const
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
    return float(Number(*entry, Values(*entry), 0).value_or(defaultValue));
}

std::vector<uint32_t> TTIFFDirectory::TagArray(uint16_t tag) const
{
    const TTIFFEntry* entry = FindTag(tag);
    if (entry == nullptr || !IsIntegerType(entry->Type))
        return {};
    const std::vector<uint8_t> values = Values(*entry);
    std::vector<uint32_t> numbers(values.size() / ElementSize(entry->Type));
    const TEndianBytes bytes(values.data(), values.size(), FFile->BigEndian());
    for (uint32_t i = 0; i < numbers.size(); ++i) {
        const size_t at = i * ElementSize(entry->Type);
        switch (ElementSize(entry->Type)) {
        case 1: numbers[i] = *bytes.Read8(at); break;
        case 2: numbers[i] = *bytes.Read16(at); break;
        default: numbers[i] = *bytes.Read32(at); break;
        }
    }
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
    for (uint32_t i = 0; i < values.size() / ElementSize(entry->Type); ++i)
        if (const auto number = Number(*entry, values, i))
            numbers.push_back(float(*number));
    return numbers;
}
