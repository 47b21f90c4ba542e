#pragma once
// Photoshop images: the merged picture after the header, the colour mode
// data (the palette of indexed images), the image resources and the layers,
// which are skipped.
#include <cstdint>
#include <vector>

#include "imaging/reader_base.h"

class TPSDChannelRows;

class TPSDGraphic : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    TPSDGraphic();
    ~TPSDGraphic() override;

    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;

protected:
    void CheckHeader(TStream& stream) override;
    void LoadPixels(TStream& stream) override;

private:
    void CheckLayout() const;
    int ColourChannels() const;
    bool HasSeparateAlpha() const;
    bool NarrowsItself() const;
    void SetUpColours();
    TPalette ReadColourModeData(TStream& stream);
    void CheckDataFits(TStream& stream, size_t rowBytes) const;
    void StoreIndexedOverWhite(const uint8_t* index, const uint8_t* alpha, uint8_t* target) const;
    void StoreRow(int y, uint8_t* const* planes, std::vector<uint8_t>& indices);
    bool TransferRows(TPSDChannelRows& rows);

    uint16_t FChannels = 0;
    uint16_t FColourMode = 0;
    // The first channel after the colour ones holds the merged image's alpha.
    bool FTransparent = false;
    int16_t FStoredLayerCount = 0;
    TPalette FIndexColours;
};
