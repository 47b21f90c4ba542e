#include "readers/heif_boxes.h"

#include <optional>

#include "platform/endian_bytes.h"

namespace {

constexpr size_t BoxHeader = 8;
constexpr size_t FullBoxHeader = 12;  // with version and flags
constexpr size_t LargeBoxHeader = 16;

constexpr uint32_t FourCC(const char (&type)[5])
{
    return uint32_t(uint8_t(type[0])) << 24 | uint32_t(uint8_t(type[1])) << 16 | uint32_t(uint8_t(type[2])) << 8 |
           uint8_t(type[3]);
}

struct TBoxSpan {
    size_t Begin;  // of the box's contents
    size_t End;
};

// The box of the given type among those between Begin and End: its contents
// after a header of HeaderSize bytes. Nothing when there is none or a size
// runs past the end.
std::optional<TBoxSpan> FindBox(const TEndianBytes& bytes, TBoxSpan within, uint32_t type, size_t headerSize)
{
    size_t at = within.Begin;
    while (bytes.Holds(at, BoxHeader) && at + BoxHeader <= within.End) {
        const uint32_t declared = *bytes.Read32(at);
        uint64_t boxSize = declared;
        size_t contentOffset = headerSize;
        if (declared == 0) {
            boxSize = within.End - at;  // to the end of its parent
        } else if (declared == 1) {
            const auto high = bytes.Read32(at + BoxHeader);
            const auto low = bytes.Read32(at + BoxHeader + 4);
            if (!high || !low)
                return std::nullopt;
            boxSize = uint64_t{*high} << 32 | *low;
            contentOffset += LargeBoxHeader - BoxHeader;
        }
        if (boxSize < contentOffset || boxSize > within.End - at)
            return std::nullopt;
        if (bytes.Read32(at + 4) == type)
            return TBoxSpan{at + contentOffset, at + static_cast<size_t>(boxSize)};
        at += static_cast<size_t>(boxSize);
    }
    return std::nullopt;
}

}  // namespace

bool HasTransformProperties(const uint8_t* file, size_t size)
{
    const TEndianBytes bytes(file, size, true);
    const auto meta = FindBox(bytes, {0, size}, FourCC("meta"), FullBoxHeader);
    const auto properties = meta ? FindBox(bytes, *meta, FourCC("iprp"), BoxHeader) : std::nullopt;
    const auto container = properties ? FindBox(bytes, *properties, FourCC("ipco"), BoxHeader) : std::nullopt;
    return container && (FindBox(bytes, *container, FourCC("irot"), BoxHeader) || FindBox(bytes, *container, FourCC("imir"), BoxHeader));
}
