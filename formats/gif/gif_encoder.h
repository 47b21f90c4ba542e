#pragma once
// Encoders of a frame's pixels: the code size byte, the variable-width codes
// packed least significant bit first into data sub-blocks, and the block
// terminator.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/gif/gif_hash_table.h"
#include "formats/gif/gif_types.h"

class TGIFWriter;
class TStream;

class TGIFEncoder {
public:
    virtual ~TGIFEncoder();

    // Bits: the code size (raised to 2 when below). Indices: width x height
    // bytes, rows from the top, each below Colors or the encoding fails with
    // "Color not in color table". An interlaced frame is written in the
    // four-pass row order.
    void EncodeFrame(TStream& stream, int bits, int width, int height, bool interlaced, const uint8_t* indices,
                     int colors);

    // The same for pixels that come a part at a time in file order: the code
    // size byte, then the pixels, then the end code, the last sub-block and
    // the terminator.
    void StartFrame(TStream& stream, int bits, int colors);
    void WritePixels(const uint8_t* indices, size_t count);
    void FinishFrame();

protected:
    TGIFEncoder();

    // Appends a code at the current width, then widens the codes once the
    // next free code no longer fits, or narrows them after a clear code.
    virtual void EmitCode(int code);
    virtual void EmitClear();
    // The codes that one more pixel completes.
    virtual void EncodePixel(uint8_t pixel) = 0;
    // The codes still held back once every pixel came, then the end code.
    virtual void EndPixels() = 0;

    int FClearCode = 0;
    int FEndCode = 0;
    int FFirstFreeCode = 0;
    // The code that the next new table entry takes.
    int FNextCode = 0;

private:
    void WriteHeldBytes();

    TStream* FStream = nullptr;
    std::unique_ptr<TGIFWriter> FWriter;
    int FStartWidth = 0;
    int FCodeWidth = 0;
    int FWidthLimit = 0;
    uint32_t FBitBuffer = 0;
    int FBitCount = 0;
    bool FClearing = false;
    int FColors = 0;
};

// Lempel-Ziv-Welch with a table of at most 4096 codes that restarts with a
// clear code when it is full.
class TLZWEncoder final : public TGIFEncoder {
protected:
    void EmitClear() override;
    void EncodePixel(uint8_t pixel) override;
    void EndPixels() override;

private:
    THashTable FTable;
    // The longest run of pixels so far that the table holds; none before
    // the first pixel.
    int FPrefix = -1;
};

// The encoder for a frame encoding; raises a GIFException for encodings this
// version does not have.
std::unique_ptr<TGIFEncoder> CreateEncoder(TFrameEncoding encoding);
