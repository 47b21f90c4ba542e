#pragma once
// Dr. Halo cut files: width and height, then run-length rows of 8-bit
// palette indices. The colours come from a palette file of the same name
// with the extension ".pal" beside the file; without it the indices are gray
// levels. The format has no signature, so it is loaded by extension only.
#include <string>
#include <vector>

#include "imaging/reader_base.h"

class TDamagedAreas;

class TCUTGraphic : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;
    // Remembers the palette file beside FileName before loading it.
    void LoadFromFile(const std::string& fileName) override;

protected:
    void CheckHeader(TStream& stream) override;
    void LoadPixels(TStream& stream) override;
    const char* FirstStage() const override { return STransfering; }
    TRect FirstProgressArea() const override { return {0, 0, Props.PixelWidth, 0}; }

private:
    bool HasPaletteFile() const;
    // Pixels of rows the packed bytes do not give go to Damage.
    void DecodeRows(const std::vector<uint8_t>& packed, TDamagedAreas& damage);

    std::string FPaletteFileName;
};
