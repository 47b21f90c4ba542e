/*
 * Turns the compressed sub-blocks of one frame into palette indices, one for each call. A call
 * first hands out pixels left on the stack; when that is empty it reads a code, gathering its bits
 * across block borders, and expands it along its prefix chain. Table, code width and previous code
 * advance with the codes read, so codes have to be taken strictly in order. Negative results mark
 * the end of the data.
 */
#include "formats/gif/gif_lzw_decoder.h"

#include "platform/streams.h"
#include "formats/gif/gif_messages.h"
#include "formats/gif/gif_reading.h"
#include "formats/gif/gif_types.h"

namespace {

constexpr int MaxCodeSize = 11;
// Below zero, so that neither can be mistaken for a code or a palette index.
constexpr int NoMoreData = -1;
constexpr int EndOfData = -2;

}  // namespace

TGIFLZWDecoder::TGIFLZWDecoder(TStream& stream, int codeSize, TWarning warning)
    : FStream(stream), FWarning(std::move(warning)), FCodeSize(codeSize)
{
    if (codeSize > MaxCodeSize)
        throw GIFException(SGIFCodeSizeTooLarge);
    FClearCode = 1 << codeSize;
    FEndCode = FClearCode + 1;
    ResetTable();
}

void TGIFLZWDecoder::ResetTable()
{
    for (int i = 0; i < TableSize; ++i) {
        FPrefix[static_cast<size_t>(i)] = 0;
        FSuffix[static_cast<size_t>(i)] = static_cast<uint16_t>(i < FClearCode ? i : 0);
    }
    // With a code size of 8 the clear code is 256, the end code 257 and the first free code 258;
    // codes start 9 bits wide and grow once the next free code reaches 512.
    FCodeWidth = FCodeSize + 1;
    FWidthLimit = 2 * FClearCode;
    FNextFreeCode = FClearCode + 2;
    FStackTop = 0;
}

int TGIFLZWDecoder::NextPixel()
{
    if (FStackTop > 0)
        return FStack[static_cast<size_t>(--FStackTop)];
    // The data starts as if with a clear code.
    int code = FFresh ? FClearCode : ReadCode();
    FFresh = false;
    if (code < 0)
        return code;
    if (code == FClearCode)
        return FirstPixelAfterClear();
    if (code == FEndCode) {
        SkipRestOfData();
        return EndOfData;
    }
    return ExpandCode(code);
}

// The first code after a clear stands for itself; the end code right after a
// clear ends the data.
int TGIFLZWDecoder::FirstPixelAfterClear()
{
    ResetTable();
    int code = ReadCode();
    while (code == FClearCode)
        code = ReadCode();
    if (code < 0)
        return code;
    if (code == FEndCode) {
        SkipRestOfData();
        return EndOfData;
    }
    FFirstCharacter = code;
    FPreviousCode = code;
    return code & 0xFF;
}

int TGIFLZWDecoder::ExpandCode(int code)
{
    const int incoming = code;
    // A code not yet in the table stands for the previous string plus its own first character. At
    // code size 2, the codes 1 and 6 after a clear give 1, then 1 1: 6 is the next free code, so
    // the first character is pushed and code 1 expanded.
    if (code >= FNextFreeCode) {
        Push(FFirstCharacter);
        code = FPreviousCode;
    }
    while (code >= FClearCode) {
        Push(FSuffix[static_cast<size_t>(code)]);
        if (FPrefix[static_cast<size_t>(code)] == code)
            throw GIFException(SGIFCircularTable);
        code = FPrefix[static_cast<size_t>(code)];
    }
    FFirstCharacter = FSuffix[static_cast<size_t>(code)];
    Push(FFirstCharacter);
    // The new entry joins the previous code to this string's first character, so it has to be made
    // before the previous code is replaced.
    AddTableEntry();
    FPreviousCode = incoming;
    return FStack[static_cast<size_t>(--FStackTop)] & 0xFF;
}

void TGIFLZWDecoder::AddTableEntry()
{
    if (FNextFreeCode >= TableSize)
        return;
    FPrefix[static_cast<size_t>(FNextFreeCode)] = static_cast<uint16_t>(FPreviousCode);
    FSuffix[static_cast<size_t>(FNextFreeCode)] = static_cast<uint16_t>(FFirstCharacter);
    ++FNextFreeCode;
    // The width stops at 12 bits, where the limit equals the table size; a full table then stays
    // as it is until a clear code.
    if (FNextFreeCode >= FWidthLimit && FWidthLimit < TableSize) {
        FWidthLimit *= 2;
        ++FCodeWidth;
    }
}

// A valid chain is at most as long as the table; one that fills the stack
// can only loop.
void TGIFLZWDecoder::Push(int value)
{
    if (FStackTop >= StackSize)
        throw GIFException(SGIFCircularTable);
    FStack[static_cast<size_t>(FStackTop++)] = static_cast<uint16_t>(value);
}

int TGIFLZWDecoder::ReadCode()
{
    while (FBitCount < FCodeWidth) {
        if (FBlockPosition == FBlockLength && !LoadNextBlock()) {
            if (FDataEnded && FBitCount == 0)
                FWarning(SGIFBitBufferUnderrun);
            return NoMoreData;
        }
        // At most 11 bits are waiting here, so the added byte fits the 32-bit buffer.
        FBits |= uint32_t{FBlock[FBlockPosition++]} << FBitCount;
        FBitCount += 8;
    }
    const int code = static_cast<int>(FBits & ((1u << FCodeWidth) - 1));
    FBits >>= FCodeWidth;
    FBitCount -= FCodeWidth;
    return code;
}

// False when no block follows: the terminator came, or the file ended.
bool TGIFLZWDecoder::LoadNextBlock()
{
    if (FDataEnded)
        return false;
    const std::optional<uint8_t> length = ReadGIFByte(FStream);
    if (!length || *length == 0) {
        FDataEnded = true;
        FTerminatorSeen = length.has_value();
        return false;
    }
    FBlockLength = FStream.Read(FBlock.data(), *length);
    FBlockPosition = 0;
    // A block cut short still delivers the bytes it has; the next call then reports the end.
    if (FBlockLength < *length) {
        FWarning(SGIFPrematureEnd);
        FDataEnded = true;
    }
    return FBlockLength > 0;
}

void TGIFLZWDecoder::SkipRestOfData()
{
    FBlockPosition = FBlockLength;
    while (LoadNextBlock())
        FBlockPosition = FBlockLength;
}
