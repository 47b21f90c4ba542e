#pragma once
// Bilevel fax data coded one-dimensionally (modified Huffman): T.4 rows that
// begin with end-of-line codes, and rows without them, byte- or
// word-aligned. Two-dimensional rows are decoded by the decoders of
// ccitt_2d_decoders.h, on this class's reading and writing.
#include <array>
#include <cstdint>

#include "codecs/ccitt_codes.h"
#include "codecs/decoder.h"

// Output: rows of (RowWidth + 7) div 8 bytes, most significant bit first,
// 1 black and 0 white, each row starting on a byte boundary. Neither pointer
// of DecodeBlock is moved on; the output is cleared to white first. Writes
// never go past UnpackedSize bytes and reads never past PackedSize bytes,
// whatever the data says: bits that would land beyond the output are
// dropped.
class TCCITTDecoder : public TDecoder {
public:
    TCCITTDecoder(uint32_t options, bool swapBits, bool wordAligned, uint32_t rowWidth);

    void EncodeBlock(const uint8_t*, uint8_t*, uint32_t, uint32_t&) override {}

protected:
    void BeginBlock(const uint8_t* source, uint8_t* dest, int32_t packedSize, int32_t unpackedSize);
    bool HasUnreadBit() const { return FBitsLeft > 0 || FPackedLeft > 0; }
    bool ReadBit();
    // The value of the next code of the tree, or CCITTUnknownCode /
    // CCITTEndOfData.
    int32_t ReadCode(const TStateArray& tree);
    // A run length (make-up codes added to the terminating code that follows
    // them), or CCITTEndOfLine / CCITTInvalidCode.
    int32_t DecodeRun(const TStateArray& tree);
    // Writes the run's pixels in the current colour; answers whether the row
    // is full.
    bool PutRun(uint32_t run);
    // Starts the next output row on a byte boundary.
    void EndOutputRow();
    // Drops the unread bits of the current packed byte.
    void AlignToByte() { FBitsLeft = 0; }
    size_t BytesWritten() const { return static_cast<size_t>(FTarget - FDest); }
    size_t UnpackedSize() const { return FUnpackedSize; }
    uint32_t RowWidth() const { return FRowWidth; }
    size_t SourceOffset() const { return static_cast<size_t>(FSource - FSourceStart); }
    void SkipPackedByte();

    bool FIsWhite = true;
    bool FWordAligned;
    TStateArray FWhiteTree;
    TStateArray FBlackTree;

private:
    void LoadByte();
    void Consume();
    void SetBits(uint8_t mask);
    void FillBytes(size_t count, uint8_t value);

    uint32_t FOptions;  // stored only
    bool FSwapBits;
    uint32_t FRowWidth;
    uint8_t FBitsLeft = 0;
    uint8_t FBitMask = 0;
    uint8_t FCurrentByte = 0;
    int32_t FPackedLeft = 0;
    uint32_t FPixelsLeft = 0;
    const uint8_t* FSourceStart = nullptr;
    const uint8_t* FSource = nullptr;
    uint8_t* FDest = nullptr;
    uint8_t* FTarget = nullptr;
    size_t FUnpackedSize = 0;
    size_t FRowStart = 0;  // offset of the output row being written
    uint8_t FFreeBits = 8;
};

// T.4 rows, each preceded by an end-of-line code (TIFF compression 3).
class TCCITTFax3Decoder : public TCCITTDecoder {
public:
    using TCCITTDecoder::TCCITTDecoder;
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;

private:
    void SkipToEndOfLine();
};

// Rows without end-of-line codes, each starting on a byte boundary, or on an
// even byte offset when word aligned (TIFF compressions 2 and 32771).
class TCCITTMHDecoder : public TCCITTDecoder {
public:
    using TCCITTDecoder::TCCITTDecoder;
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;

private:
    void EndCodedRow();
};
