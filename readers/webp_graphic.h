#pragma once
// WebP pictures (".webp"): still pictures, lossy or lossless, with or without
// alpha (laid over white), and the first frame of animations, decoded by
// libwebp, brought to sRGB from the colour profile they carry, and turned as
// their EXIF orientation says.
#include "imaging/reader_base.h"

struct TWebPFrame;

class TWebPGraphic : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    // "RIFF", a size, "WEBP".
    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;

protected:
    // The picture is found only with the whole file in hand, by LoadPixels.
    void CheckHeader(TStream& stream) override { DOzeriduZoDezazov::ReadHeader(stream, 0); }
    void LoadPixels(TStream& stream) override;
    const char* FirstStage() const override { return STransfering; }

private:
    TWebPFrame FirstFrame(const uint8_t* file, size_t size) const;
    void DecodeFrame(const TWebPFrame& frame);
    void ConvertToSRGB(const TWebPFrame& frame, uint8_t* transparentPixels, int rows);
    void StoreBGRARows(uint8_t* pixels, const TWebPFrame& frame, int rows);
};
