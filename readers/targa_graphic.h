#pragma once
// Truevision Targa files: colour-mapped and gray images of 8 bits per pixel,
// gray with alpha of 16, true-colour images of 15, 16, 24 or 32 bits, raw or
// run-length encoded, stored bottom-up or top-down, left to right or right to
// left. Their colour layouts are those of the bitmap's own formats, so rows
// are copied as stored, but for alpha, which is laid over white. Raw files
// hand their rows over (bottom-up ones read from the end of the pixel data);
// run-length packets run on across rows and are decoded whole.
#include "imaging/reader_base.h"
#include "imaging/row_sink.h"

class TDamagedAreas;
class TRowOutlet;
struct TTargaHeader;

class TTargaGraphic : public DOzeriduZoDezazov, public TRowHandingReader {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream& stream);
    // Answers true for any header.
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;

protected:
    // The header is checked as the pixels are prepared, in words of its own.
    void CheckHeader(TStream& stream) override { ReadHeader(stream, 0); }
    void LoadPixels(TStream& stream) override;

private:
    void PrepareBitmap(TStream& stream, const TTargaHeader& header);
    void CheckDataFits(TStream& stream, const TTargaHeader& header);
    void ReadRawRows(TStream& stream, const TTargaHeader& header, TRowOutlet& outlet);
    void ReadRawRowsFromTheEnd(TStream& stream, const TTargaHeader& header, TRowOutlet& outlet);
    // Packets run on across rows; rows the packed data does not reach leave
    // the rest of their pixels to Damage.
    void ReadRunLengthRows(TStream& stream, const TTargaHeader& header, TDamagedAreas& damage);
    void PlaceRow(int storedRow, const TTargaHeader& header, uint8_t* stored, uint8_t* target);
    int TargetRow(int storedRow, const TTargaHeader& header) const;
};
