/*
 * Decodes the variable parts of a metafile record: arrays of points and counts, and text turned
 * into UTF-8. Points and Counts get their bytes through Range and answer nothing when the record
 * does not hold the whole array. Both text functions stop at the first zero character and build
 * their output with AppendUtf8.
 */
#include "formats/metafile/metafile_records.h"

#include "platform/endian_bytes.h"

std::optional<std::vector<TPointF>> TRecordBytes::Points(uint64_t offset, uint64_t count, bool wide) const
{
    const uint64_t coordinateBytes = wide ? 4 : 2;
    const auto range = Range(offset, count * 2 * coordinateBytes);
    // A huge count can wrap the product: 2^61 wide points of 8 bytes come to 0, which Range
    // accepts. The second test rejects such counts before the vector is sized, and the unchecked
    // reads below rely on both.
    if (!range || count > FBytes.size())
        return std::nullopt;
    const TEndianBytes bytes(range->data(), range->size());
    std::vector<TPointF> points(static_cast<size_t>(count));
    for (size_t i = 0; i < points.size(); ++i) {
        // The casts below bring back the sign: a 16-bit 0xFFFF is -1.
        const size_t at = i * 2 * coordinateBytes;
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
    if (!range || count > FBytes.size())
        return std::nullopt;
    const TEndianBytes bytes(range->data(), range->size());
    std::vector<uint32_t> counts(static_cast<size_t>(count));
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = wide ? *bytes.Read32(i * 4) : *bytes.Read16(i * 2);
    return counts;
}

namespace {

// Code picks one to four bytes; 0xE9 becomes 0xC3 0xA9. Surrogates are not checked here, so
// callers must replace them first.
void AppendUtf8(std::string& text, uint32_t code)
{
    if (code < 0x80) {
        text += char(code);
    } else if (code < 0x800) {
        text += char(0xC0 | (code >> 6));
        text += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += char(0xE0 | (code >> 12));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    } else {
        text += char(0xF0 | (code >> 18));
        text += char(0x80 | ((code >> 12) & 0x3F));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string Latin1ToUtf8(std::span<const uint8_t> text)
{
    std::string utf8;
    for (uint8_t c : text) {
        if (c == 0)
            break;
        // Latin-1 bytes equal their Unicode code points, so no table is needed.
        AppendUtf8(utf8, c);
    }
    return utf8;
}

// Unpaired surrogates become U+FFFD: text the drawing library takes must be
// valid UTF-8.
std::string Utf16ToUtf8(std::span<const uint8_t> littleEndianText)
{
    constexpr uint32_t Replacement = 0xFFFD;
    const TEndianBytes bytes(littleEndianText.data(), littleEndianText.size());
    std::string text;
    for (size_t i = 0; i + 1 < littleEndianText.size(); i += 2) {
        const uint32_t unit = *bytes.Read16(i);
        if (unit == 0)
            break;
        // Past the end this reads as 0, which is no low surrogate, so a high one left at the end
        // is replaced.
        const uint32_t next = bytes.Read16(i + 2).value_or(0);
        if (unit >= 0xD800 && unit < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
            // The pair 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step then
            // skips the low half.
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            i += 2;
        } else {
            AppendUtf8(text, unit >= 0xD800 && unit < 0xE000 ? Replacement : unit);
        }
    }
    return text;
}
