#include "formats/bitmap/bitmap_rle.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "platform/streams.h"
#include "platform/warning.h"

namespace {

constexpr const char* SBitmapDataEndsEarly =
    "The bitmap's pixel data ends early; the rest of the picture is left white";

// Codes that follow a zero byte; larger values start an absolute run.
enum : uint8_t { EndOfLine = 0, EndOfBitmap = 1, Delta = 2 };

// Hands out the compressed bytes a block at a time, so that they never need
// to be in memory all at once.
class TByteSource {
public:
    TByteSource(TStream& stream, int64_t count) : FStream(stream), FLeft(count) {}

    // False at the end of the data.
    bool Next(uint8_t& byte)
    {
        if (FPosition == FEnd && !Refill())
            return false;
        byte = FBuffer[FPosition++];
        return true;
    }
    bool NextPair(uint8_t& first, uint8_t& second) { return Next(first) && Next(second); }

private:
    bool Refill()
    {
        const auto wanted = static_cast<size_t>(std::min<int64_t>(FLeft, BlockSize));
        if (wanted == 0)
            return false;
        FBuffer.resize(wanted);
        FEnd = FStream.Read(FBuffer.data(), wanted);
        // A stream shorter than it claimed ends the data early.
        FLeft = FEnd == wanted ? FLeft - static_cast<int64_t>(wanted) : 0;
        FPosition = 0;
        return FEnd > 0;
    }

    static constexpr int64_t BlockSize = 64 * 1024;
    TStream& FStream;
    int64_t FLeft;
    std::vector<uint8_t> FBuffer;
    size_t FPosition = 0;
    size_t FEnd = 0;
};

class TRleDecoder {
public:
    TRleDecoder(TStream& stream, int64_t byteCount, TBitmap& bitmap)
        : FInput(stream, byteCount),
          FBitmap(bitmap),
          FBits(BitsPerPixel(bitmap.PixelFormat())),
          FWidth(bitmap.Width()),
          FHeight(bitmap.Height())
    {
    }
    // False when the data ends before the picture is complete.
    bool Decode();
    // After data that ended early: what was never decoded becomes white,
    // which takes the bitmap to 24 bits, as its palette may have no white.
    void WhitenTheRest();

private:
    bool Complete() const { return FLine >= FHeight || (FLine == FHeight - 1 && FX >= FWidth); }
    void ClearToIndexZero();
    void MoveTo(int64_t x, int64_t line);
    void Put(uint8_t index);
    void EncodedRun(int count, uint8_t indexes);
    bool AbsoluteRun(int count);

    TByteSource FInput;
    TBitmap& FBitmap;
    int FBits;
    int64_t FWidth;
    int64_t FHeight;
    // 64 bits: a long run of codes without line ends keeps adding to X.
    int64_t FX = 0;
    int64_t FLine = 0;
    uint8_t* FRow = nullptr;
};

bool TRleDecoder::Decode()
{
    ClearToIndexZero();
    MoveTo(0, 0);
    uint8_t first = 0;
    uint8_t second = 0;
    while (FLine < FHeight) {
        if (!FInput.NextPair(first, second))
            return Complete();
        if (first > 0) {
            EncodedRun(first, second);
            continue;
        }
        switch (second) {
        case EndOfLine: MoveTo(0, FLine + 1); break;
        case EndOfBitmap: return true;
        case Delta: {
            uint8_t right = 0;
            uint8_t up = 0;
            if (!FInput.NextPair(right, up))
                return Complete();
            MoveTo(FX + right, FLine + up);
            break;
        }
        default:
            if (!AbsoluteRun(second))
                return Complete();
        }
    }
    return true;
}

void TRleDecoder::WhitenTheRest()
{
    FBitmap.SetPixelFormat(pf24bit);
    for (int64_t line = FLine; line < FHeight; ++line) {
        uint8_t* row = FBitmap.ScanLine(static_cast<int>(FHeight - 1 - line));
        const int64_t from = line == FLine ? std::min(FX, FWidth) : 0;
        std::memset(row + 3 * from, 0xFF, static_cast<size_t>(3 * (FWidth - from)));
    }
}

void TRleDecoder::ClearToIndexZero()
{
    for (int y = 0; y < FHeight; ++y)
        std::memset(FBitmap.ScanLine(y), 0, FBitmap.RowSize());
}

void TRleDecoder::MoveTo(int64_t x, int64_t line)
{
    FX = x;
    FLine = line;
    FRow = line < FHeight ? FBitmap.ScanLine(static_cast<int>(FHeight - 1 - line)) : nullptr;
}

void TRleDecoder::Put(uint8_t index)
{
    if (FX < FWidth)
        SetPackedIndex(FRow, static_cast<int>(FX), FBits, index);
    ++FX;
}

// Count pixels of one index, or for 4 bits alternately of the two indexes
// in the byte.
void TRleDecoder::EncodedRun(int count, uint8_t indexes)
{
    const auto high = static_cast<uint8_t>(indexes >> (8 - FBits));  // all of it for 8 bits
    const auto low = static_cast<uint8_t>(indexes & 0x0F);
    for (int i = 0; i < count; ++i)
        Put(FBits == 8 || i % 2 == 0 ? high : low);
}

// Count pixels stored as they are, padded to a whole number of 16-bit words;
// false when the data ends inside.
bool TRleDecoder::AbsoluteRun(int count)
{
    const int pixelsPerByte = 8 / FBits;
    const int bytes = (count + pixelsPerByte - 1) / pixelsPerByte;
    int left = count;
    for (int i = 0; i < bytes; ++i) {
        uint8_t packed = 0;
        if (!FInput.Next(packed))
            return false;
        for (int k = 0; k < pixelsPerByte && left > 0; ++k, --left)
            Put(static_cast<uint8_t>((packed >> (8 - FBits * (k + 1))) & ((1 << FBits) - 1)));
    }
    uint8_t padding = 0;
    return bytes % 2 == 0 || FInput.Next(padding);
}

}  // namespace

void DecodeRle(TStream& stream, int64_t byteCount, TBitmap& bitmap)
{
    // What the data holds converts; the user hears that the rest is missing.
    TRleDecoder decoder(stream, byteCount, bitmap);
    if (!decoder.Decode()) {
        decoder.WhitenTheRest();
        ShowWarning(SBitmapDataEndsEarly);
    }
}
