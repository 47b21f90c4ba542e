#pragma once
// TIFF LZW data (compression 5): codes of 9 to 12 bits, most significant bit
// first, 256 clearing the table and 257 ending the data. The code width grows
// one code early, when the next free code reaches 511, 1023 or 2047, as every
// TIFF writer does it.
//
// Each DecodeBlock is one strip or tile, starting with an empty table. Reads
// stay within packedSize bytes and writes within unpackedSize bytes whatever
// the codes say: a string that would overflow the output is cut, and a code
// that is not yet in the table ends the block. dest is moved on past the
// bytes written, so the caller sees how much the data gave; source is not
// moved.
#include <array>
#include <cstdint>

#include "codecs/decoder.h"

class TLZWDecoder : public TDecoder {
public:
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;
    void EncodeBlock(const uint8_t*, uint8_t*, uint32_t, uint32_t&) override {}

private:
    static constexpr size_t TableSize = 4096;

    // A string is the string of its prefix code followed by its last byte.
    struct TEntry {
        uint16_t Prefix;
        uint16_t Length;
        uint8_t Last;
        uint8_t First;
    };

    void ResetTable();
    void AddEntry(uint16_t prefix, uint8_t last);

    std::array<TEntry, TableSize> FTable{};
    uint16_t FNextCode = 0;
};
