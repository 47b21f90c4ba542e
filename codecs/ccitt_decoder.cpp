#include "codecs/ccitt_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Bit order reversal of a byte, for strips stored least significant bit first.
const std::array<uint8_t, 256>& ReversedBits()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> reversed{};
        for (int value = 0; value < 256; ++value) {
            int result = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (value & (1 << bit))
                    result |= 0x80 >> bit;
            reversed[static_cast<size_t>(value)] = static_cast<uint8_t>(result);
        }
        return reversed;
    }();
    return table;
}

}  // namespace

TCCITTDecoder::TCCITTDecoder(uint32_t options, bool swapBits, bool wordAligned, uint32_t rowWidth)
    : FWordAligned(wordAligned),
      FWhiteTree(BuildCCITTTree(true)),
      FBlackTree(BuildCCITTTree(false)),
      FOptions(options),
      FSwapBits(swapBits),
      FRowWidth(rowWidth)
{
}

void TCCITTDecoder::BeginBlock(const uint8_t* source, uint8_t* dest, int32_t packedSize, int32_t unpackedSize)
{
    FUnpackedSize = static_cast<size_t>(std::max(unpackedSize, 0));
    if (FUnpackedSize > 0)
        std::memset(dest, 0, FUnpackedSize);
    FSourceStart = FSource = source;
    FPackedLeft = std::max(packedSize, 0);
    FBitsLeft = 0;
    FBitMask = 0;
    FDest = FTarget = dest;
    FRowStart = 0;
    FPixelsLeft = FRowWidth;
    FFreeBits = 8;
}

// The caller's bytes stay as they are: reversed bit order is undone as each
// byte is loaded.
void TCCITTDecoder::LoadByte()
{
    FCurrentByte = FSwapBits ? ReversedBits()[*FSource] : *FSource;
    ++FSource;
    --FPackedLeft;
    FBitMask = 0x80;
    FBitsLeft = 8;
}

void TCCITTDecoder::Consume()
{
    FBitMask = static_cast<uint8_t>(FBitMask >> 1);
    if (FBitsLeft > 0)
        --FBitsLeft;
}

void TCCITTDecoder::SkipPackedByte()
{
    if (FPackedLeft > 0) {
        ++FSource;
        --FPackedLeft;
    }
}

bool TCCITTDecoder::ReadBit()
{
    if (FBitsLeft == 0 && FPackedLeft > 0)
        LoadByte();
    const bool set = (FCurrentByte & FBitMask) != 0;
    Consume();
    return set;
}

int32_t TCCITTDecoder::ReadCode(const TStateArray& tree)
{
    size_t index = 0;
    for (;;) {
        const TCCITTNode& node = tree[index];
        if (node.Child[0] == 0 && node.Child[1] == 0)
            return node.Value;
        if (!HasUnreadBit())
            return CCITTEndOfData;
        if (FBitsLeft == 0)
            LoadByte();
        const int32_t child = node.Child[(FCurrentByte & FBitMask) != 0 ? 1 : 0];
        if (child == 0)
            return CCITTUnknownCode;  // the bit stays unread and starts the next code
        Consume();
        index = static_cast<size_t>(child);
    }
}

// Runs longer than a row are cut at its end anyway: the cap only keeps an
// endless series of make-up codes from overflowing the sum.
int32_t TCCITTDecoder::DecodeRun(const TStateArray& tree)
{
    constexpr int32_t LargestMakeUp = 2560;
    int32_t sum = 0;
    for (;;) {
        const int32_t code = ReadCode(tree);
        if (code == CCITTUnknownCode || code == CCITTEndOfData)
            return sum;
        sum = std::min(sum + code, INT32_MAX - LargestMakeUp);
        if (code < 64)
            return sum;
        // a make-up code: the terminating code follows
    }
}

void TCCITTDecoder::SetBits(uint8_t mask)
{
    if (BytesWritten() < FUnpackedSize)
        *FTarget = static_cast<uint8_t>(*FTarget | mask);
}

void TCCITTDecoder::FillBytes(size_t count, uint8_t value)
{
    const size_t room = FUnpackedSize - std::min(BytesWritten(), FUnpackedSize);
    if (value != 0)
        std::memset(FTarget, value, std::min(count, room));
    FTarget += std::min(count, room);
}

// Runs are cut at the row end, so corrupt data cannot spill into the next
// row; valid rows never run past it.
bool TCCITTDecoder::PutRun(uint32_t run)
{
    const uint32_t n = std::min(run, FPixelsLeft);
    const bool black = !FIsWhite;
    uint32_t rest = n;
    const uint32_t k = std::min<uint32_t>(n, FFreeBits);
    if (k >= 1 && k <= 7) {
        FFreeBits = static_cast<uint8_t>(FFreeBits - k);
        if (black)
            SetBits(static_cast<uint8_t>(((1u << k) - 1) << FFreeBits));
        if (FFreeBits == 0) {
            FillBytes(1, 0);
            FFreeBits = 8;
        }
        rest = n - k;
    }
    FillBytes(rest / 8, black ? 0xFF : 0x00);
    rest %= 8;
    if (rest > 0) {
        FFreeBits = static_cast<uint8_t>(8 - rest);
        if (black)
            SetBits(static_cast<uint8_t>(((1u << rest) - 1) << (8 - rest)));
    }
    FPixelsLeft -= n;
    return FPixelsLeft == 0;
}

// A row cut short by an end-of-line code still takes its whole width, so
// the rows after it stay in place; a row without any pixel (the end-of-line
// codes that end a strip) takes nothing.
void TCCITTDecoder::EndOutputRow()
{
    if (FPixelsLeft < FRowWidth) {
        const size_t rowEnd = FRowStart + (static_cast<size_t>(FRowWidth) + 7) / 8;
        FTarget = FDest + std::min(rowEnd, FUnpackedSize);
        FRowStart = BytesWritten();
    }
    FFreeBits = 8;
    FPixelsLeft = FRowWidth;
}

void TCCITTFax3Decoder::SkipToEndOfLine()
{
    int zeros = 0;
    while (zeros < 11 && HasUnreadBit())
        zeros = ReadBit() ? 0 : zeros + 1;
    // Fill bits, and the final 1 of the end-of-line code.
    while (HasUnreadBit() && !ReadBit()) {
    }
}

void TCCITTFax3Decoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    BeginBlock(source, dest, packedSize, unpackedSize);
    int endOfLines = 0;
    do {
        // An end-of-line code read inside the last row was read whole: the
        // next row's codes follow it at once.
        if (endOfLines == 0)
            SkipToEndOfLine();
        endOfLines = 0;
        FIsWhite = true;
        for (;;) {
            const int32_t run = DecodeRun(FIsWhite ? FWhiteTree : FBlackTree);
            if (run < 0) {
                if (run == CCITTEndOfLine)
                    ++endOfLines;
                break;
            }
            if (PutRun(static_cast<uint32_t>(run)) || !HasUnreadBit())
                break;
            FIsWhite = !FIsWhite;
        }
        FIsWhite = false;
        EndOutputRow();
    } while (HasUnreadBit() && BytesWritten() < UnpackedSize());
}

void TCCITTMHDecoder::EndCodedRow()
{
    FIsWhite = false;  // the flip that follows starts the next row white
    EndOutputRow();
    AlignToByte();
    if (FWordAligned && SourceOffset() % 2 == 1)
        SkipPackedByte();
}

void TCCITTMHDecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    BeginBlock(source, dest, packedSize, unpackedSize);
    FIsWhite = true;
    // Rows past the output are not decoded: their bits could only be dropped.
    while (HasUnreadBit() && BytesWritten() < UnpackedSize()) {
        const int32_t run = DecodeRun(FIsWhite ? FWhiteTree : FBlackTree);
        if (run > 0 && PutRun(static_cast<uint32_t>(run)))
            EndCodedRow();
        FIsWhite = !FIsWhite;
    }
}
