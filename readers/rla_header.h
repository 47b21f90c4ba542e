#pragma once
// The 740-byte big-endian header of Alias/Wavefront run-length files, as far
// as the reader uses it.
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t RLAHeaderSize = 740;

struct TRLAHeader {
    int16_t Left = 0;
    int16_t Right = 0;
    int16_t Bottom = 0;
    int16_t Top = 0;
    int16_t ColourChannels = 0;
    int16_t MatteChannels = 0;
    uint16_t Revision = 0;
    std::string Gamma;
    std::string Space;  // lower case
    int16_t ChannelBits = 0;
};

// Fields the bytes do not hold stay zero or empty.
TRLAHeader ParseRLAHeader(const uint8_t* bytes, size_t size);
// The gamma text as a number, read the same way whatever the locale; 1.0
// when it is not a positive number.
float RLAGammaValue(const std::string& text);
