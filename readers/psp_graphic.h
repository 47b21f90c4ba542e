#pragma once
// Paint Shop Pro images of version 3 and later: size and depth from the
// general attributes, the palette from its block, the pixels from the
// channels of the first raster layer in the layer bank.
#include <array>
#include <cstdint>
#include <vector>

#include "imaging/reader_base.h"

struct TPSPBlock;

class TPSPGraphic : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    TPSPGraphic();
    ~TPSPGraphic() override;

    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;

protected:
    void CheckHeader(TStream& stream) override;
    void LoadPixels(TStream& stream) override;

private:
    // Channel planes by channel type: 0 the single channel of gray and
    // indexed images (the alpha of colour images), then red, green, blue.
    struct TPlanes {
        std::array<std::vector<uint8_t>, 4> Bytes;
        std::array<size_t, 4> Decoded{};  // leading bytes the file filled
        std::array<bool, 4> Present{};
    };

    void CheckLayout(TStream& stream) const;
    void SetUpColours();
    void ReadPalette(TStream& stream);
    bool LoadLayerBank(TStream& stream, const TPSPBlock& bank);
    bool AcceptsLayer(TStream& stream, const TPSPBlock& layer);
    void LoadLayer(TStream& stream);
    bool ReadChannel(TStream& stream, TPlanes& planes);
    std::vector<uint8_t>& PlaneOfType(TPlanes& planes, int type) const;
    void DecodeChannel(const std::vector<uint8_t>& packed, uint32_t uncompressed, int type, TPlanes& planes);
    int RowsHeld(const TPlanes& planes) const;
    void TransferRows(const TPlanes& planes);

    uint16_t FMajorVersion = 0;
    size_t FRowBytes = 0;
    bool FDamaged = false;
};
