#pragma once
// Bounded reads from one metafile record: fixed parts into the record
// structures of the metafile library, point arrays and byte ranges only where
// the record holds them.
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/metafile/metafile_device.h"

class TRecordBytes {
public:
    explicit TRecordBytes(std::span<const uint8_t> bytes) : FBytes(bytes) {}

    size_t Size() const { return FBytes.size(); }
    const uint8_t* Data() const { return FBytes.data(); }

    // The structure at the record's start; Needed bytes must be there (less
    // than its size for structures that end in an array).
    template <class T>
    std::optional<T> Fixed(size_t needed = sizeof(T)) const
    {
        if (FBytes.size() < needed)
            return std::nullopt;
        T value{};
        std::memcpy(static_cast<void*>(&value), FBytes.data(), std::min(sizeof(T), FBytes.size()));
        return value;
    }

    // Count bytes at Offset, or nothing when the record ends before them.
    std::optional<std::span<const uint8_t>> Range(uint64_t offset, uint64_t count) const
    {
        if (offset > FBytes.size() || count > FBytes.size() - offset)
            return std::nullopt;
        return FBytes.subspan(static_cast<size_t>(offset), static_cast<size_t>(count));
    }

    // Count points of two 16- or 32-bit signed coordinates at Offset.
    std::optional<std::vector<TPointF>> Points(uint64_t offset, uint64_t count, bool wide) const;
    std::optional<std::vector<uint32_t>> Counts(uint64_t offset, uint64_t count, bool wide) const;

private:
    std::span<const uint8_t> FBytes;
};

// A record's type and length in bytes, header included.
struct TRecordExtent {
    uint32_t Type;
    size_t Size;
};

// Walks the records from Offset to End: Measure tells each record's extent,
// or none when it cannot be right; Visit plays it and may stop the walk.
// Answers true at the end-of-file record or when Visit stops, false when the
// records run out or turn unreadable first.
template <class Measure, class Visit>
bool WalkRecords(size_t offset, size_t end, uint32_t endOfFile, Measure measure, Visit visit)
{
    while (offset < end) {
        const std::optional<TRecordExtent> record = measure(offset);
        if (!record || record->Size == 0 || record->Size > end - offset)
            return false;
        if (record->Type == endOfFile)
            return true;
        if (!visit(record->Type, offset, record->Size))
            return true;
        offset += record->Size;
    }
    return false;
}

// Where a record's pointer into the file lands within the record.
inline uint64_t OffsetWithin(const TRecordBytes& record, const void* pointer)
{
    return static_cast<uint64_t>(static_cast<const uint8_t*>(pointer) - record.Data());
}

std::string Latin1ToUtf8(std::span<const uint8_t> text);
std::string Utf16ToUtf8(std::span<const uint8_t> littleEndianText);
