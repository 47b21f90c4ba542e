#pragma once
// Runs a decoder over exactly the packed bytes given into an output buffer of
// exactly the size given, so AddressSanitizer catches any read or write past
// either; the output starts filled with Untouched to show what was written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/decoder.h"

using TBytes = std::vector<uint8_t>;

inline constexpr uint8_t Untouched = 0xEE;

struct TDecodeResult {
    TBytes Output;
    ptrdiff_t SourceMoved;  // how far DecodeBlock moved the source pointer on
    ptrdiff_t DestMoved;
};

TDecodeResult DecodeOnce(TDecoder& decoder, const TBytes& packed, size_t outputBytes, int32_t unpackedSize);

// "0A 0B" and back, so that tables of cases and failure messages read as bytes.
TBytes HexBytes(std::string_view hex);
std::string Hex(const TBytes& bytes);

// The expected output in hex: the bytes written, then Untouched up to outputBytes.
std::string Written(std::string_view hex, size_t outputBytes);
