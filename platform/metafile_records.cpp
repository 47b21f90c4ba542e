/*
 * Turns raw metafile record bytes into points, counts and UTF-8 text. The array readers ask Range
 * for their slice, then decode it at a fixed stride, giving either the whole array or nullopt. The
 * text converters instead stop at the first zero character.
 */
#include "platform/metafile_records.h"

#include <cstdlib>
#include <memory>
#include <uemf_utf.h>

#include "platform/endian_bytes.h"

std::optional<std::vector<TPointF>> TRecordBytes::Points(uint64_t offset, uint64_t count, bool wide) const
{
    const uint64_t coordinateBytes = wide ? 4 : 2;
    const auto range = Range(offset, count * 2 * coordinateBytes);
    // The count test catches a product that wrapped: 2^61 wide points need 2^64 bytes, which wraps
    // to 0.
    if (!range || count > FBytes.size())
        return std::nullopt;
    const TEndianBytes bytes(range->data(), range->size());
    std::vector<TPointF> points(static_cast<size_t>(count));
    for (size_t i = 0; i < points.size(); ++i) {
        const size_t at = i * 2 * coordinateBytes;
        // The casts restore the sign: a narrow 0xFFFE becomes -2, not 65534.
        if (wide)
            points[i] = {double(int32_t(*bytes.Read32(at))), double(int32_t(*bytes.Read32(at + 4)))};
        else
            points[i] = {double(int16_t(*bytes.Read16(at))), double(int16_t(*bytes.Read16(at + 2)))};
    }
    return points;
}

std::optional<std::vector<uint32_t>> TRecordBytes::Counts(uint64_t offset, uint64_t count, bool wide) const
{
    const auto range = Range(offset, count * (wide ? 4 : 2));
    // Same wrap guard as in Points, and it also bounds the allocation below.
    if (!range || count > FBytes.size())
        return std::nullopt;
    const TEndianBytes bytes(range->data(), range->size());
    std::vector<uint32_t> counts(static_cast<size_t>(count));
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = wide ? *bytes.Read32(i * 4) : *bytes.Read16(i * 2);
    return counts;
}

std::string Latin1ToUtf8(std::span<const uint8_t> text)
{
    std::string utf8;
    for (uint8_t c : text) {
        if (c == 0)
            break;
        if (c < 0x80) {
            utf8 += char(c);
        } else {
            // Two bytes cover 0x80 to 0xFF: 0xE9 gives 0xC3 0xA9.
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

std::string Utf16ToUtf8(std::span<const uint8_t> littleEndianText)
{
    // Copied out first: the text's place in a file need not suit 16-bit reads.
    std::vector<uint16_t> units(littleEndianText.size() / 2 + 1, 0);
    const TEndianBytes bytes(littleEndianText.data(), littleEndianText.size());
    // The last unit stays zero as terminator; five bytes fill two units and the odd byte is
    // dropped.
    for (size_t i = 0; i + 1 < units.size(); ++i)
        units[i] = *bytes.Read16(i * 2);
    size_t length = 0;
    const std::unique_ptr<char, decltype(&std::free)> converted(
        U_Utf16leToUtf8(units.data(), units.size() - 1, &length), &std::free);
    // A null result becomes an empty string.
    return converted ? std::string(converted.get(), strnlen(converted.get(), length)) : std::string();
}
