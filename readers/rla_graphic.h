#pragma once
// Alias/Wavefront run-length files: a 740-byte big-endian header, a table of
// row offsets, and at each offset the red, green, blue and (when present)
// matte channels of one row, each packed on its own.
#include <vector>

#include "codecs/run_length_decoders.h"
#include "imaging/reader_base.h"

class TDamagedAreas;

class TRLAGraphic : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;

protected:
    void CheckHeader(TStream& stream) override;
    void LoadPixels(TStream& stream) override;
    const char* FirstStage() const override { return STransfering; }

private:
    void CheckLayout(TStream& stream) const;
    void PrepareColours();
    void ReadRowOffsets(TStream& stream);
    // Pixels of rows the file does not hold go to Damage.
    void TransferRows(TStream& stream, TDamagedAreas& damage);
    // Decodes the channels of stored row Row into the planes and answers how
    // many leading pixels all of them received.
    int ReadRowPlanes(TStream& stream, int row);
    int ReadChannel(TStream& stream, uint8_t* plane);

    bool FRowsBottomUp = false;
    int FValueBytes = 1;
    std::vector<uint32_t> FRowOffsets;
    std::vector<uint8_t> FPlanes;
    std::vector<uint8_t> FPacked;
    std::vector<uint8_t> FScratch;
    TRLADecoder FDecoder;
};
