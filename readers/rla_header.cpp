/*
 * Reads big-endian header fields at fixed offsets into a TRLAHeader and turns the gamma text into
 * a usable factor. Nothing here reports failure or checks a value's range, so a caller must judge
 * the sizes and channel counts itself.
 */
#include "readers/rla_header.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/endian_bytes.h"

namespace {

// A text field ends at its first 0 byte or at its end; surrounding blanks
// do not count.
std::string TextField(const uint8_t* bytes, size_t size, size_t offset, size_t width)
{
    if (offset >= size)
        return {};
    const char* first = reinterpret_cast<const char*>(bytes + offset);
    // The width is cut to the bytes left: with a size of 590, the 32-byte field at 580 gives at
    // most 10 characters.
    const char* last = std::find(first, first + std::min(width, size - offset), '\0');
    // isspace is defined for unsigned char values, not for negative chars, hence the cast.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (first != last && blank(*first))
        ++first;
    while (last != first && blank(last[-1]))
        --last;
    return std::string(first, last);
}

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

}  // namespace

TRLAHeader ParseRLAHeader(const uint8_t* bytes, size_t size)
{
    const TEndianBytes fields(bytes, size, true);
    // The 16 bits are taken as two's complement, so FF FE gives -2.
    const auto signedAt = [&](size_t offset) { return static_cast<int16_t>(fields.Read16(offset).value_or(0)); };
    TRLAHeader header;
    header.Left = signedAt(8);
    header.Right = signedAt(10);
    header.Bottom = signedAt(12);
    header.Top = signedAt(14);
    header.ColourChannels = signedAt(20);
    header.MatteChannels = signedAt(22);
    header.Revision = fields.Read16(26).value_or(0);
    header.Gamma = TextField(bytes, size, 28, 16);
    header.Space = Lowered(TextField(bytes, size, 580, 32));
    header.ChannelBits = signedAt(658);
    return header;
}

float RLAGammaValue(const std::string& text)
{
    float value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    // The number must fill the whole text, so "2.2x" gives 1.0; from_chars also accepts "inf" and
    // "nan", which isfinite turns away.
    if (error != std::errc() || end != last || !std::isfinite(value) || value <= 0)
        return 1.0f;
    return value;
}
