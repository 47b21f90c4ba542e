#pragma once
// Walking the boxes of the ISO base media file structure that HEIF and AVIF
// files are made of, every size checked against the box around it.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/endian_bytes.h"

constexpr uint32_t FourCC(const char (&type)[5])
{
    return uint32_t(uint8_t(type[0])) << 24 | uint32_t(uint8_t(type[1])) << 16 | uint32_t(uint8_t(type[2])) << 8 |
           uint8_t(type[3]);
}

// The version and flags that begin a "full" box's contents.
constexpr size_t VersionAndFlags = 4;

struct TBoxSpan {
    size_t Begin;  // of the box's contents, after its header
    size_t End;
};

// A picture size a box declares or codes; Grow keeps the largest of each side.
struct TPictureSize {
    uint32_t Width = 0, Height = 0;

    void Grow(TPictureSize other)
    {
        Width = other.Width > Width ? other.Width : Width;
        Height = other.Height > Height ? other.Height : Height;
    }
};

// Calls Visit(type, contents) for each box between Begin and End, in order,
// until it answers true; false when none did or a size runs past the end.
template <class TVisit>
bool FindBox(const TEndianBytes& bytes, TBoxSpan within, TVisit visit)
{
    constexpr size_t Header = 8;
    constexpr size_t LargeHeader = 16;
    size_t at = within.Begin;
    while (at + Header <= within.End && bytes.Holds(at, Header)) {
        const uint32_t declared = *bytes.Read32(at);
        const uint32_t type = *bytes.Read32(at + 4);
        uint64_t boxSize = declared;
        size_t header = Header;
        if (declared == 0) {
            boxSize = within.End - at;  // to the end of its parent
        } else if (declared == 1) {
            const auto high = bytes.Read32(at + Header);
            const auto low = bytes.Read32(at + Header + 4);
            if (!high || !low)
                return false;
            boxSize = uint64_t{*high} << 32 | *low;
            header = LargeHeader;
        }
        if (boxSize < header || boxSize > within.End - at)
            return false;
        if (visit(type, TBoxSpan{at + header, at + static_cast<size_t>(boxSize)}))
            return true;
        at += static_cast<size_t>(boxSize);
    }
    return false;
}

// The same bytes, but every read must end within the box.
inline TEndianBytes BoxFields(const TEndianBytes& bytes, TBoxSpan box)
{
    return TEndianBytes(bytes.Data(), box.End, true);
}

// The contents of the first box of the given type, past Skipped bytes.
std::optional<TBoxSpan> ChildBox(const TEndianBytes& bytes, TBoxSpan within, uint32_t wanted, size_t skipped = 0);

// The file's "meta" box, after its version and flags.
std::optional<TBoxSpan> MetaBox(const TEndianBytes& bytes);

// The item property container in it: iprp, then ipco.
std::optional<TBoxSpan> PropertyContainer(const TEndianBytes& bytes);
