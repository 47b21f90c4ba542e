#pragma once
// The structure of a TIFF file: the bytes from where the file starts, in the
// file's byte order, and one image file directory with its tags, in the
// classic layout (4-byte offsets) or as BigTIFF (8-byte offsets and counts).
// Offsets and counts come from the file, so every value is checked against
// its end: a tag whose values lie outside the file counts as missing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class TStream;

struct TTIFFHeader {
    bool BigEndian;
    uint16_t Version;  // 42 classic, 43 BigTIFF
    uint64_t FirstDirOffset;
};

// The header at the start of Bytes; nothing unless they begin with a byte
// order mark and a version this reader knows. 16 bytes hold either layout.
std::optional<TTIFFHeader> ParseTIFFHeader(const uint8_t* bytes, size_t size);
constexpr size_t TIFFHeaderBytes = 16;

class TTIFFFile {
public:
    // The file starts at Origin and runs to the end of the stream.
    TTIFFFile(TStream& stream, uint64_t origin);

    uint64_t Size() const { return FSize; }
    bool BigEndian() const { return FBigEndian; }
    bool BigTIFF() const { return FBigTIFF; }
    void SetLayout(const TTIFFHeader& header)
    {
        FBigEndian = header.BigEndian;
        FBigTIFF = header.Version == 43;
    }
    bool Holds(uint64_t offset, uint64_t count) const { return offset <= FSize && count <= FSize - offset; }

    // Up to count bytes at offset: fewer where the file ends, none past it.
    std::vector<uint8_t> ReadAt(uint64_t offset, uint64_t count) const;
    // The same into Bytes, whose memory serves again (strip after strip).
    void ReadAt(uint64_t offset, uint64_t count, std::vector<uint8_t>& bytes) const;
    // Reads into target up to count bytes at offset; answers the bytes read.
    size_t ReadInto(uint64_t offset, uint8_t* target, size_t count) const;

private:
    TStream& FStream;
    uint64_t FOrigin;
    uint64_t FSize;
    bool FBigEndian = false;
    bool FBigTIFF = false;
};

struct TTIFFEntry {
    uint16_t Tag;
    uint16_t Type;
    uint64_t Count;
    uint64_t Field;  // the value field as a number in the file's byte order
    uint8_t FieldBytes[8];
};

class TTIFFDirectory {
public:
    // Reads the directory at Offset (entries that do not fit the file are
    // left out) and answers the offset of the next one, 0 at the end of the
    // chain. The file must outlive the directory's use.
    uint64_t Read(const TTIFFFile& file, uint64_t offset);
    // The offset of the directory after the one at Offset, without its entries.
    static uint64_t NextOffset(const TTIFFFile& file, uint64_t offset);

    const TTIFFEntry* FindTag(uint16_t tag) const;
    // The single value of a tag: its low byte, 16 or 32 bits by type; with
    // another count the raw value field; Default for a missing tag or a
    // single value of another type.
    uint32_t TagValue(uint16_t tag, uint32_t defaultValue) const;
    // The raw value field and the count; count 0 for a missing tag.
    uint64_t TagValueAndCount(uint16_t tag, uint64_t& count) const;
    // A single number or fraction; a zero denominator gives 0.
    float TagRational(uint16_t tag, float defaultValue) const;
    // Integer values, cut to 32 bits; TagOffsets keeps all 64 for BigTIFF's
    // strip offsets and byte counts.
    std::vector<uint32_t> TagArray(uint16_t tag) const;
    std::vector<uint64_t> TagOffsets(uint16_t tag) const;
    // One byte per value, the value's low byte.
    std::vector<uint8_t> TagBytes(uint16_t tag) const;
    std::vector<float> TagFloatArray(uint16_t tag) const;

private:
    // The value bytes of an entry, from its field or from the file.
    std::vector<uint8_t> Values(const TTIFFEntry& entry) const;
    size_t FieldSize() const;
    std::optional<double> Number(const TTIFFEntry& entry, const std::vector<uint8_t>& values, uint32_t index) const;

    const TTIFFFile* FFile = nullptr;
    std::vector<TTIFFEntry> FEntries;
};
