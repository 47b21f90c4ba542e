#pragma once
// Numbers at offsets of a block of bytes in either byte order, for the
// structures whose offsets come from the file itself (TIFF files, EXIF
// blocks): every read is checked against the block's end and answers
// nothing when it does not fit.
#include <cstddef>
#include <cstdint>
#include <optional>

class TEndianBytes {
public:
    TEndianBytes(const uint8_t* data, size_t size, bool bigEndian = false)
        : FData(data), FSize(size), FBigEndian(bigEndian)
    {
    }

    size_t Size() const { return FSize; }
    const uint8_t* Data() const { return FData; }
    bool BigEndian() const { return FBigEndian; }
    bool Holds(size_t offset, size_t count) const { return offset <= FSize && count <= FSize - offset; }

    std::optional<uint8_t> Read8(size_t offset) const
    {
        if (!Holds(offset, 1))
            return std::nullopt;
        return FData[offset];
    }

    std::optional<uint16_t> Read16(size_t offset) const
    {
        if (!Holds(offset, 2))
            return std::nullopt;
        const uint8_t* p = FData + offset;
        return static_cast<uint16_t>(FBigEndian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
    }

    std::optional<uint32_t> Read32(size_t offset) const
    {
        const auto high = Read16(offset + (FBigEndian ? 0 : 2));
        const auto low = Read16(offset + (FBigEndian ? 2 : 0));
        if (!high || !low)
            return std::nullopt;
        return (uint32_t{*high} << 16) | *low;
    }

    // From the "II" (little-endian) or "MM" (big-endian) at the first byte, as
    // TIFF structures begin; false for anything else.
    bool ReadByteOrder()
    {
        if (!Holds(0, 2) || FData[0] != FData[1] || (FData[0] != 'I' && FData[0] != 'M'))
            return false;
        FBigEndian = FData[0] == 'M';
        return true;
    }

private:
    const uint8_t* FData;
    size_t FSize;
    bool FBigEndian;
};
