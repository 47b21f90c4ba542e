#pragma once
// ZSoft Paintbrush (PCX) images and Word 5.x screen captures: 1, 2, 4 or 8
// bits in one plane, two to four planes of 1 bit, and three or four planes of 8 bits
// (red, green, blue and alpha), run-length encoded or stored.
#include <cstdint>
#include <vector>

#include "imaging/reader_base.h"
#include "readers/pcx_header.h"

class TDamagedAreas;

class TPCXGraphic : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;

protected:
    void LoadPixels(TStream& stream) override;
    const char* LoadErrorName() const override;
    // The emptied picture's width, which is 0.
    TRect FirstProgressArea() const override { return {0, 0, Width(), 1}; }

private:
    // The stored rows, top row first, and how many of their bytes the file
    // gave (the rest are zero).
    struct TStoredRows {
        std::vector<uint8_t> Bytes;
        size_t Decoded = 0;
    };

    void SetUpColorManager();
    void SetUpPixelFormat();
    bool HasPaletteBlock(TStream& stream) const;
    void SetUpPalette(TStream& stream, bool paletteBlock);
    TStoredRows ReadStoredRows(TStream& stream, size_t dataSize) const;
    void TransferRows(const TStoredRows& rows, TDamagedAreas& damage);
    void ConvertRow(const uint8_t* stored, int y);

    TPCXHeader FHeader;
};
