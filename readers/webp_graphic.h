#pragma once
// WebP pictures (".webp"): still pictures, lossy or lossless, with or without
// alpha (laid over white), and the first frame of animations, decoded by
// libwebp and turned as their EXIF orientation says.
#include "imaging/reader_base.h"

struct TWebPFrame;

class TWebPGraphic : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    // "RIFF", a size, "WEBP".
    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;

private:
    TWebPFrame FirstFrame(const uint8_t* file, size_t size) const;
    void DecodeFrame(const TWebPFrame& frame);
    void StoreBGRARows(uint8_t* pixels, const TWebPFrame& frame, int rows);
};
