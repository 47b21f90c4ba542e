#pragma once
// Kodak Photo-CD image files: marks and attributes in the first sectors,
// then the image at growing resolutions. The reader takes the Base
// resolution, 768 x 512, converts it from Photo YCC and turns it upright as
// the file's rotation field says.
#include <cstdint>

#include "imaging/reader_base.h"

class TPCDBasePlanes;

class TPCDGraphic : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    TPCDGraphic();
    ~TPCDGraphic() override;

    static bool ProbeStream(TStream& stream);
    // ImageIndex is the resolution: 0 is 192 x 128, each step doubles both
    // sides, 5 is the largest. Overview files report their thumbnails' size.
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;

protected:
    void CheckHeader(TStream& stream) override;
    void LoadPixels(TStream& stream) override;

private:
    void ReportRowPairRead(int row);
    void UpsampleChroma(TPCDBasePlanes& planes);
    void TransferRows(const TPCDBasePlanes& planes);
    // Places converted source row I (BGR pixels) into the bitmap as the
    // rotation turns it.
    void StoreTurnedRow(int i, const uint8_t* row);
};
