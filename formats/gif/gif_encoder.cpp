/*
 * Compresses palette indices into the data of a GIF frame. StartFrame sets the code widths and
 * opens a sub-block writer, WritePixels passes each checked pixel to EncodePixel, and FinishFrame
 * drains the codes and closes the data; EncodeFrame runs all three in that order. The LZW encoder
 * decides which codes to emit, while the base class packs them into bytes and takes their width
 * from FNextCode, so that counter must stay in step with a decoder's table.
 */
#include "formats/gif/gif_encoder.h"

#include <algorithm>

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
// A height of 10 gives rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
constexpr TInterlacePass InterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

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
    StartFrame(stream, bits, colors);
    if (indices != nullptr && width > 0 && height > 0) {
        const auto writeRow = [&](int row) {
            WritePixels(indices + static_cast<size_t>(row) * static_cast<size_t>(width), static_cast<size_t>(width));
        };
        if (!interlaced)
            for (int row = 0; row < height; ++row)
                writeRow(row);
        else
            for (const TInterlacePass& pass : InterlacePasses)
                for (int row = pass.FirstRow; row < height; row += pass.Step)
                    writeRow(row);
    }
    FinishFrame();
}

void TGIFEncoder::StartFrame(TStream& stream, int bits, int colors)
{
    // For 8 bits the clear code is 256, the end code 257 and the first free code 258, and codes
    // start 9 bits wide.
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
    FColors = colors;
    FStream = &stream;
    FWriter = std::make_unique<TGIFWriter>(stream);
}

void TGIFEncoder::WritePixels(const uint8_t* indices, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (indices[i] >= FColors)
            throw GIFException(SGIFColorNotInTable);
        EncodePixel(indices[i]);
    }
}

void TGIFEncoder::FinishFrame()
{
    EndPixels();
    // Close must come before the terminator, which goes straight to the stream, past the writer's
    // buffer.
    FWriter->Close();
    FWriter.reset();
    WriteByte(*FStream, 0);  // block terminator
}

void TGIFEncoder::EmitCode(int code)
{
    // At most 7 bits are left over from earlier codes, so a 12-bit code needs 19 of the 32.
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
        // At 12 bits the limit of 4096 is out of FNextCode's reach, so codes never grow to 13
        // bits.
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

void TLZWEncoder::EmitClear()
{
    TGIFEncoder::EmitClear();
    FTable.Clear();
    FNextCode = FFirstFreeCode;
}

void TLZWEncoder::EncodePixel(uint8_t pixel)
{
    if (FPrefix < 0) {
        EmitClear();
        FPrefix = pixel;
        return;
    }
    const uint32_t key = (static_cast<uint32_t>(FPrefix) << 8) | pixel;
    const int code = FTable.Lookup(key);
    if (code >= 0) {
        FPrefix = code;
        return;
    }
    EmitCode(FPrefix);
    FPrefix = pixel;
    // The pixel that ended the run is already in FPrefix, so it opens the first run after the
    // clear code.
    if (FNextCode >= TableFullCode)
        EmitClear();
    else
        FTable.Insert(key, FNextCode++);
}

void TLZWEncoder::EndPixels()
{
    if (FPrefix >= 0)
        EmitCode(FPrefix);
    EmitCode(FEndCode);
    // Without a prefix, the next frame's first pixel again emits a clear code and starts with an
    // empty table.
    FPrefix = -1;
}

std::unique_ptr<TGIFEncoder> CreateEncoder(TFrameEncoding encoding)
{
    if (encoding != feLZW)
        throw GIFException(SGIFEncodingNotAvailable);
    return std::make_unique<TLZWEncoder>();
}
