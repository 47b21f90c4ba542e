#pragma once
// Encoders of a frame's pixels: the code size byte, the variable-width codes
// packed least significant bit first into data sub-blocks, and the block
// terminator.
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

protected:
    TGIFEncoder();

    // Appends a code at the current width, then widens the codes once the
    // next free code no longer fits, or narrows them after a clear code.
    virtual void EmitCode(int code);
    virtual void EmitClear();
    // Codes for every pixel, then the end code.
    virtual void Encode() = 0;

    bool PixelsLeft() const { return FPixelsLeft > 0; }
    // The next pixel in file order.
    uint8_t TakePixel();

    int FClearCode = 0;
    int FEndCode = 0;
    int FFirstFreeCode = 0;
    // The code that the next new table entry takes.
    int FNextCode = 0;

private:
    void StartPixels(int width, int height, bool interlaced, const uint8_t* indices, int colors);
    void StartRow();
    void WriteHeldBytes();

    std::unique_ptr<TGIFWriter> FWriter;
    int FStartWidth = 0;
    int FCodeWidth = 0;
    int FWidthLimit = 0;
    uint32_t FBitBuffer = 0;
    int FBitCount = 0;
    bool FClearing = false;

    const uint8_t* FIndices = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    bool FInterlaced = false;
    int FColors = 0;
    int64_t FPixelsLeft = 0;
    int FRow = 0;
    int FPass = 0;
    int FColumn = 0;
    const uint8_t* FRowPixels = nullptr;
};

// Lempel-Ziv-Welch with a table of at most 4096 codes that restarts with a
// clear code when it is full.
class TLZWEncoder final : public TGIFEncoder {
protected:
    void EmitClear() override;
    void Encode() override;

private:
    THashTable FTable;
};

// The encoder for a frame encoding; raises a GIFException for encodings this
// version does not have.
std::unique_ptr<TGIFEncoder> CreateEncoder(TFrameEncoding encoding);
