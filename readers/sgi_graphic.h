#pragma once
// SGI image files (black-and-white, RGB and RGBA): a 512-byte big-endian
// header, then each channel's rows from the bottom of the picture up, stored
// verbatim or run-length encoded row by row. Every stored row lies where
// its scan table entry or its place says, so rows can go over top to bottom
// (see TRowHandingReader) read from the file's last row back.
#include <memory>
#include <vector>

#include "imaging/reader_base.h"
#include "imaging/row_sink.h"

class TDamagedAreas;
class TDecoder;
class TRowOutlet;

class TSGIGraphic : public DOzeriduZoDezazov, public TRowHandingReader {
    ZV_GRAPHIC_CLASS();

public:
    TSGIGraphic();
    ~TSGIGraphic() override;

    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;

    // Fills each channel buffer that is not null with row Row (0 is the
    // bottom row) of channels 0 to 3, values of ValueBytes bytes as stored,
    // and answers how many leading pixels all of them received.
    int ReadChannelRows(int row, uint8_t* const (&channels)[4], int valueBytes);

protected:
    void LoadPixels(TStream& stream) override;
    const char* LoadErrorName() const override;
    void NotifyEnding() override { Progress(psEnding, 100, true, ProgressArea, ""); }

private:
    void ReadScanTables(TStream& stream);
    void PrepareBitmap(TRowOutlet& outlet);
    int ReadRunLengthRow(int channel, int row, uint8_t* target, int valueBytes);
    int ReadVerbatimRow(int channel, int row, uint8_t* target, int valueBytes);
    // Pixels of rows that the file does not hold go to Damage.
    void TransferRows(TDamagedAreas& damage, TRowOutlet& outlet);
    // Stored row N (0 is the bottom) into Target, through Planes.
    int StoreColourRow(int n, int valueBytes, std::vector<uint8_t>& planes, uint8_t* target);
    int StoreGrayRow(int n, int valueBytes, std::vector<uint8_t>& planes, uint8_t* target);

    std::vector<uint32_t> FScanStarts;
    std::vector<uint32_t> FScanLengths;
    std::unique_ptr<TDecoder> FDecoder;
    std::vector<uint8_t> FPacked;
    std::vector<uint8_t> FScratch;
};
