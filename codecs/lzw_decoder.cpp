#include "codecs/lzw_decoder.h"

#include "codecs/bounded_buffers.h"

namespace {

constexpr uint16_t ClearCode = 256;
constexpr uint16_t EndCode = 257;
constexpr uint16_t FirstFreeCode = 258;
constexpr int MinCodeWidth = 9;
constexpr int MaxCodeWidth = 12;
constexpr uint16_t NoCode = 0xFFFF;

// Codes taken from the packed bytes, most significant bit first.
class TCodeReader {
public:
    TCodeReader(const uint8_t* source, int32_t packedSize) : FInput(source, packedSize) {}

    // False when fewer than width bits are left.
    bool Next(int width, uint16_t& code)
    {
        while (FBitCount < width) {
            if (FInput.AtEnd())
                return false;
            FBits = (FBits << 8) | FInput.Next();
            FBitCount += 8;
        }
        FBitCount -= width;
        code = static_cast<uint16_t>((FBits >> FBitCount) & ((1u << width) - 1));
        return true;
    }

private:
    TPackedInput FInput;
    uint32_t FBits = 0;
    int FBitCount = 0;
};

}  // namespace

void TLZWDecoder::ResetTable()
{
    for (uint16_t code = 0; code < ClearCode; ++code)
        FTable[code] = {NoCode, 1, static_cast<uint8_t>(code), static_cast<uint8_t>(code)};
    FNextCode = FirstFreeCode;
}

void TLZWDecoder::AddEntry(uint16_t prefix, uint8_t last)
{
    // A full table stays as it is until the writer clears it.
    if (FNextCode >= TableSize)
        return;
    const TEntry& head = FTable[prefix];
    FTable[FNextCode++] = {prefix, static_cast<uint16_t>(head.Length + 1), last, head.First};
}

void TLZWDecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    TCodeReader codes(source, packedSize);
    uint8_t* next = dest;
    uint8_t* const end = dest + SizeOrNothing(unpackedSize);
    ResetTable();
    int width = MinCodeWidth;
    uint16_t previous = NoCode;
    uint16_t code = 0;
    while (next != end && codes.Next(width, code) && code != EndCode) {
        if (code == ClearCode) {
            ResetTable();
            width = MinCodeWidth;
            previous = NoCode;
            continue;
        }
        if (code > FNextCode || (code == FNextCode && previous == NoCode))
            break;  // not a code this data could send yet: corrupt
        if (previous != NoCode)
            AddEntry(previous, code < FNextCode ? FTable[code].First : FTable[previous].First);
        // Written back to front from the last byte; what lies past the end is dropped.
        const TEntry& entry = FTable[code];
        size_t length = entry.Length;
        uint16_t walk = code;
        while (length > static_cast<size_t>(end - next)) {
            walk = FTable[walk].Prefix;
            --length;
        }
        for (size_t i = length; i-- > 0; walk = FTable[walk].Prefix)
            next[i] = FTable[walk].Last;
        next += length;
        previous = code;
        if (FNextCode + 1 >= (1 << width) && width < MaxCodeWidth)
            ++width;
    }
    dest = next;
}
