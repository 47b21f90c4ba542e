/*
 * Turns byte strings into JSON string literals and arrays of them. JsonString walks the text from
 * sequence to sequence: the length found at each position decides whether the bytes are replaced,
 * escaped or copied whole. The array form joins such literals, so its elements follow the same
 * rules.
 */
#include "app/json_text.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* ReplacementCharacter = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at Text[At], 0 when none starts there.
size_t Utf8SequenceLength(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    size_t length = 0;
    uint32_t minimum = 0;
    uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could begin only overlong forms, and F5 upward only codes past U+10FFFF, so none
    // of them is accepted as a lead.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, minimum = 0x80, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, minimum = 0x800, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, minimum = 0x10000, code = lead & 0x07;
    else
        return 0;
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // The bytes E0 80 AF decode to 0x2F, below the 0x800 minimum for three bytes, so they count as
    // invalid.
    return code < minimum || code > 0x10FFFF || surrogate ? 0 : length;
}

void AppendEscaped(char c, std::string& out)
{
    switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    if (static_cast<uint8_t>(c) < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
        out += escape;
        return;
    }
    out += c;
}

}  // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            out += ReplacementCharacter;
            // Just one byte is skipped, so a character after a broken start survives: C3 41 gives
            // U+FFFD, then A.
            ++at;
        } else if (length == 1) {
            AppendEscaped(text[at++], out);
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out + "\"";
}

std::string JsonStringArray(const std::vector<std::string>& texts)
{
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i)
        out += (i > 0 ? ", " : "") + JsonString(texts[i]);
    return out + "]";
}
