/*
 * Tells a picture's format by reading the first bytes of its file and comparing them with a table
 * of known openings; the first match gives the extension.
 */
#include "platform/picture_signatures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/streams.h"

namespace {

struct TSignature {
    std::string_view Bytes;
    const char* Extension;
};

using namespace std::string_view_literals;

// The sv suffix keeps the literal's full length, so the zero bytes of the ico entry do not end it.
constexpr std::array<TSignature, 7> Signatures = {{
    {"\x89PNG\r\n\x1A\n"sv, "png"},
    {"GIF87a"sv, "gif"},
    {"GIF89a"sv, "gif"},
    {"\xFF\xD8\xFF"sv, "jpg"},
    {"\x00\x00\x01\x00"sv, "ico"},
    {"BM"sv, "bmp"},
    {"\xD7\xCD\xC6\x9A"sv, "wmf"},  // placeable metafile
}};

// Must cover the longest entry above, the 8 bytes of png.
constexpr size_t LongestSignature = 8;

}  // namespace

std::string ExtensionBySignature(const std::string& fileName)
{
    char head[LongestSignature] = {};
    size_t length = 0;
    try {
        TFileStream stream(fileName, TFileStream::fmOpenRead);
        length = stream.Read(head, sizeof head);
    } catch (const Exception&) {
        return {};
    }
    // Limited to the bytes read, so the zero padding of head cannot match for a short file.
    const std::string_view start(head, length);
    for (const TSignature& signature : Signatures)
        if (start.starts_with(signature.Bytes))
            return signature.Extension;
    return {};
}
