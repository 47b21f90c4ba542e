#pragma once
// Autodesk Animator cels and pictures: a 32-byte little-endian header, a
// palette of 256 six-bit colours, then 8-bit palette indices row by row from
// the top, uncompressed.
#include "imaging/reader_base.h"

class TDamagedAreas;

class TAutodeskGraphic : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;

protected:
    void CheckHeader(TStream& stream) override;
    void LoadPixels(TStream& stream) override;
    const char* FirstStage() const override { return STransfering; }
    TRect FirstProgressArea() const override { return {0, 0, Width(), 1}; }

private:
    void ReadPalette(TStream& stream);
    // Pixels of rows the file does not hold go to Damage.
    void ReadRows(TStream& stream, TDamagedAreas& damage);
};
