#include "formats/gif/gif_encoder.h"

#include <algorithm>
#include <iterator>

#include "platform/streams.h"
#include "formats/gif/gif_block_writer.h"
#include "formats/gif/gif_messages.h"

namespace {

constexpr int MinCodeSize = 2;
constexpr int MaxCodeWidth = 12;
// Table entries end at 4094: a decoder, one entry behind the encoder, adds
// 4095 when it reads the code before the clear code, and 12-bit codes have
// room for no more.
constexpr int TableFullCode = 4095;

struct TInterlacePass {
    int FirstRow;
    int Step;
};
constexpr TInterlacePass InterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
constexpr int PassCount = static_cast<int>(std::size(InterlacePasses));

void WriteByte(TStream& stream, uint8_t byte)
{
    stream.WriteBuffer(&byte, 1);
}

}  // namespace

TGIFEncoder::TGIFEncoder() = default;
TGIFEncoder::~TGIFEncoder() = default;

void TGIFEncoder::EncodeFrame(TStream& stream, int bits, int width, int height, bool interlaced,
                              const uint8_t* indices, int colors)
{
    const int codeSize = std::max(bits, MinCodeSize);
    WriteByte(stream, static_cast<uint8_t>(codeSize));
    FStartWidth = FCodeWidth = codeSize + 1;
    FWidthLimit = (1 << FCodeWidth) - 1;
    FClearCode = 1 << codeSize;
    FEndCode = FClearCode + 1;
    FFirstFreeCode = FNextCode = FClearCode + 2;
    FBitBuffer = 0;
    FBitCount = 0;
    FClearing = false;

    FWriter = std::make_unique<TGIFWriter>(stream);
    if (indices == nullptr || width <= 0 || height <= 0) {
        EmitCode(FEndCode);
    } else {
        StartPixels(width, height, interlaced, indices, colors);
        Encode();
    }
    FWriter->Close();
    FWriter.reset();
    WriteByte(stream, 0);  // block terminator
}

void TGIFEncoder::EmitCode(int code)
{
    FBitBuffer |= static_cast<uint32_t>(code) << FBitCount;
    FBitCount += FCodeWidth;
    WriteHeldBytes();
    if (code == FEndCode && FBitCount > 0) {
        FWriter->WriteByte(static_cast<uint8_t>(FBitBuffer));
        FBitBuffer = 0;
        FBitCount = 0;
    }
    if (FClearing) {
        FCodeWidth = FStartWidth;
        FWidthLimit = (1 << FCodeWidth) - 1;
        FClearing = false;
    } else if (FNextCode > FWidthLimit) {
        // A decoder widens its codes as its table reaches the limit; it adds
        // an entry for the code just emitted, so the next code is wider.
        ++FCodeWidth;
        FWidthLimit = FCodeWidth == MaxCodeWidth ? 1 << MaxCodeWidth : (1 << FCodeWidth) - 1;
    }
}

void TGIFEncoder::EmitClear()
{
    FClearing = true;
    EmitCode(FClearCode);
}

void TGIFEncoder::WriteHeldBytes()
{
    for (; FBitCount >= 8; FBitCount -= 8) {
        FWriter->WriteByte(static_cast<uint8_t>(FBitBuffer));
        FBitBuffer >>= 8;
    }
}

void TGIFEncoder::StartPixels(int width, int height, bool interlaced, const uint8_t* indices, int colors)
{
    FIndices = indices;
    FWidth = width;
    FHeight = height;
    FInterlaced = interlaced;
    FColors = colors;
    FPixelsLeft = int64_t{width} * height;
    FRow = 0;
    FPass = 0;
    FColumn = 0;
    StartRow();
}

void TGIFEncoder::StartRow()
{
    FRowPixels = FIndices + static_cast<size_t>(FRow) * static_cast<size_t>(FWidth);
}

uint8_t TGIFEncoder::TakePixel()
{
    if (FColumn == FWidth) {
        if (!FInterlaced) {
            ++FRow;
        } else {
            FRow += InterlacePasses[FPass].Step;
            while (FRow >= FHeight && FPass + 1 < PassCount)
                FRow = InterlacePasses[++FPass].FirstRow;
        }
        FColumn = 0;
        StartRow();
    }
    const uint8_t pixel = FRowPixels[FColumn++];
    --FPixelsLeft;
    if (pixel >= FColors)
        throw GIFException(SGIFColorNotInTable);
    return pixel;
}

void TLZWEncoder::EmitClear()
{
    TGIFEncoder::EmitClear();
    FTable.Clear();
    FNextCode = FFirstFreeCode;
}

void TLZWEncoder::Encode()
{
    EmitClear();
    int prefix = TakePixel();
    while (PixelsLeft()) {
        const uint8_t pixel = TakePixel();
        const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | pixel;
        const int code = FTable.Lookup(key);
        if (code >= 0) {
            prefix = code;
            continue;
        }
        EmitCode(prefix);
        prefix = pixel;
        if (FNextCode >= TableFullCode)
            EmitClear();
        else
            FTable.Insert(key, FNextCode++);
    }
    EmitCode(prefix);
    EmitCode(FEndCode);
}

std::unique_ptr<TGIFEncoder> CreateEncoder(TFrameEncoding encoding)
{
    if (encoding != feLZW)
        throw GIFException(SGIFEncodingNotAvailable);
    return std::make_unique<TLZWEncoder>();
}
