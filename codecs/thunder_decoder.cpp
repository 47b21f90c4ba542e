/*
 * Unpacks four-bit pixels row by row. DecodeBlock gives each output row a fresh TNibbleRow, and
 * DecodeRow feeds it code bytes until the row is full or the input ends. One TPackedInput serves
 * the whole block, so a row starts at the code byte after the one that completed the row before,
 * and surplus pixels of that byte are lost rather than carried over.
 */
#include "codecs/thunder_decoder.h"

#include <algorithm>

#include "codecs/bounded_buffers.h"

namespace {

constexpr int Skip = 99;  // a delta code that puts no pixel
constexpr int TwoBitDeltas[4] = {0, 1, Skip, -1};
constexpr int ThreeBitDeltas[8] = {0, 1, 2, 3, Skip, -3, -2, -1};

// One output row; pixels beyond the row's width or the output's end are
// dropped.
class TNibbleRow {
public:
    TNibbleRow(uint8_t* first, size_t bytes, size_t width) : FFirst(first), FBytes(bytes), FWidth(width) {}

    bool Complete() const { return FCount >= FWidth; }
    uint8_t Last() const { return FLast; }

    void Put(int value)
    {
        // Sums wrap within four bits: 15 + 1 gives 0, and 0 - 1 gives 15.
        FLast = static_cast<uint8_t>(value & 0x0F);
        const size_t at = FCount / 2;
        // The first pixel of a pair overwrites the whole byte, so an odd row ends in a zero nibble
        // and the OR needs no cleared output.
        if (FCount < FWidth && at < FBytes)
            FFirst[at] = FCount % 2 == 0 ? static_cast<uint8_t>(FLast << 4) : static_cast<uint8_t>(FFirst[at] | FLast);
        // Dropped pixels count too, so a row cut short by the output still completes.
        ++FCount;
    }

    void PutDeltas(uint8_t codes, int codeBits, const int* deltas)
    {
        const int mask = (1 << codeBits) - 1;
        // The top two bits are the code itself. 0x5B holds 1, Skip, -1, so after a 5 it puts 6 and
        // 5.
        for (int shift = 6 - codeBits; shift >= 0; shift -= codeBits) {
            const int delta = deltas[(codes >> shift) & mask];
            if (delta != Skip)
                Put(FLast + delta);
        }
    }

private:
    uint8_t* FFirst;
    size_t FBytes;
    size_t FWidth;
    size_t FCount = 0;
    uint8_t FLast = 0;
};

void DecodeRow(TPackedInput& input, TNibbleRow& row)
{
    while (!row.Complete() && !input.AtEnd()) {
        const uint8_t code = input.Next();
        switch (code >> 6) {
        case 0:  // a run of the last pixel
            for (int count = code & 0x3F; count > 0; --count)
                row.Put(row.Last());
            break;
        case 1:
            row.PutDeltas(code, 2, TwoBitDeltas);
            break;
        case 2:
            row.PutDeltas(code, 3, ThreeBitDeltas);
            break;
        default:  // a raw pixel
            row.Put(code);
            break;
        }
    }
}

}  // namespace

void TThunderDecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    const size_t width = SizeOrNothing(FRowWidth);
    if (width == 0)
        return;
    const size_t rowBytes = (width + 1) / 2;
    const size_t outputBytes = SizeOrNothing(unpackedSize);
    TPackedInput input(source, packedSize);
    for (size_t offset = 0; offset < outputBytes && !input.AtEnd(); offset += rowBytes) {
        TNibbleRow row(dest + offset, std::min(rowBytes, outputBytes - offset), width);
        DecodeRow(input, row);
    }
}
