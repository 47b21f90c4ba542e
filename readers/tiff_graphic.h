#pragma once
// Tagged Image File Format, classic or BigTIFF: the first image of the file,
// in strips or tiles, interleaved or in separate planes, uncompressed or in
// any compression the codecs decode.
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/reader_base.h"
#include "imaging/row_sink.h"
#include "readers/tiff_block_ahead.h"
#include "readers/tiff_directory.h"
#include "readers/tiff_rows.h"
#include "readers/tiff_samples.h"

class TBlockLayout;
class TDamagedAreas;
class TRowOutlet;
struct TBlockDecoding;

class TTIFFGraphic : public DOzeriduZoDezazov, public TRowHandingReader {
    ZV_GRAPHIC_CLASS();

public:
    TTIFFGraphic();
    ~TTIFFGraphic() override;

    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;
    void SaveToStream(TStream&) override {}

protected:
    // Reads the blocks through the directory's offsets, wherever the stream is.
    void LoadPixels(TStream& stream) override;
    const char* LoadErrorName() const override;
    TRect FirstProgressArea() const override { return {0, 0, 0, 1}; }

private:
    // Fills Props from the directory read last.
    void DescribeImage();
    void SetUpColorManager();
    void SetUpPalette();
    TBlockLayout Layout() const;
    void PrepareBlockProperties(const TBlockLayout& layout, uint32_t block);
    void ReadBlocks(const TBlockLayout& layout, TBlockDecoding& decoding, TDamagedAreas& damage, TRowOutlet& outlet);
    // A helper that decodes every other block, when a thread is lent.
    std::unique_ptr<TBlockAhead> BlockAheadFor(const TBlockLayout& layout, const TRowOutlet& outlet,
                                               const TBlockDecoding& decoding, uint32_t lineBytes) const;
    // Block DataIndex into Target, rows LineBytes apart: taken from Ahead, or
    // decoded here while Ahead starts on the next block.
    TBlockData ObtainBlock(const TBlockLayout& layout, uint32_t dataIndex, TBlockDecoding& decoding,
                           std::vector<uint8_t>& target, uint32_t lineBytes, TBlockAhead* ahead);
    // Decodes the data of block DataIndex into Target, rows LineBytes apart.
    TBlockData DecodeBlock(uint32_t dataIndex, TBlockDecoding& decoding, std::vector<uint8_t>& target,
                           uint32_t lineBytes);
    // The packed data of block DataIndex (which has an offset) into Packed,
    // bits reversed where the file says; answers the size the file gives it.
    uint64_t ReadPackedBlock(uint32_t dataIndex, const TBlockDecoding& decoding, std::vector<uint8_t>& packed) const;
    // Packed data (of a block said to be DeclaredSize bytes) decoded into Target.
    static TBlockData UnpackBlock(const std::vector<uint8_t>& packed, uint64_t declaredSize, TDecoder& decoder,
                                  bool reportsOutput, std::vector<uint8_t>& target, uint32_t lineBytes);
    void ConvertRows(const TBlockLayout& layout, uint32_t block, std::vector<std::vector<uint8_t>>& planes,
                     uint32_t rows, TRowOutlet& outlet);
    void ConvertRow(const std::vector<const void*>& planes, uint8_t* target, int left, uint32_t count);
    // The rows of each plane as 8-bit levels, in F8BitRows.
    const std::vector<const void*>& RowsIn8Bits(const std::vector<const void*>& planes, uint32_t count);
    void RequireKnownPredictor() const;
    uint32_t PlaneLineBytes(const TBlockLayout& layout) const;
    bool SeparatePlanes() const;

    std::unique_ptr<TTIFFFile> FFile;
    TTIFFDirectory FDirectory;
    TImageProperties FBlockProps;  // one block's description, as the JPEG decoder reads it
    std::vector<uint64_t> FBlockOffsets;
    std::vector<uint8_t> FPackedBlock;  // the block being decoded, kept for the next
    std::vector<uint64_t> FBlockByteCounts;
    TAlphaKind FAlpha = TAlphaKind::None;
    TSampleFormat FSampleFormat;
    std::vector<std::vector<uint8_t>> F8BitRows;  // one row per plane, when samples are made 8-bit levels
    std::vector<const void*> F8BitRowStarts;
    std::vector<uint8_t> FGrayRow;                // gray and alpha laid over white, one row
};
