/*
 * Runs a decoder once over heap buffers of exact size and reports the output and how far both
 * pointers moved, with helpers that turn bytes into hex text and back for comparison.
 */
#include "tests/codecs/decoder_test_support.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

TDecodeResult DecodeOnce(TDecoder& decoder, const TBytes& packed, size_t outputBytes, int32_t unpackedSize)
{
    // Own allocations of the exact sizes: an empty vector has no buffer whose
    // end the sanitizer could guard.
    const std::unique_ptr<uint8_t[]> input(new uint8_t[packed.size()]);
    std::copy(packed.begin(), packed.end(), input.get());
    const std::unique_ptr<uint8_t[]> output(new uint8_t[outputBytes]);
    std::fill_n(output.get(), outputBytes, Untouched);

    const uint8_t* source = input.get();
    uint8_t* dest = output.get();
    decoder.DecodeBlock(source, dest, static_cast<int32_t>(packed.size()), unpackedSize);
    // The buffers are freed on return, so the output is copied and the moved pointers become
    // offsets from their starts.
    return {TBytes(output.get(), output.get() + outputBytes), source - input.get(), dest - output.get()};
}

TBytes HexBytes(std::string_view hex)
{
    std::istringstream in{std::string(hex)};
    TBytes bytes;
    unsigned value;
    // Reading stops at the end or at the first token that is not hex; an empty string gives no
    // bytes.
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

std::string Hex(const TBytes& bytes)
{
    std::string text;
    char digits[4];
    for (const uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += (text.empty() ? "" : " ") + std::string(digits);
    }
    return text;
}

std::string Written(std::string_view hex, size_t outputBytes)
{
    TBytes bytes = HexBytes(hex);
    // Written("0A", 3) gives "0A EE EE".
    bytes.resize(outputBytes, Untouched);
    return Hex(bytes);
}
