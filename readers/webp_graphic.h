#pragma once
// WebP pictures (".webp"): still pictures, lossy or lossless, with or without
// alpha (laid over white), and the first frame of animations, decoded by
// libwebp and turned as their EXIF orientation says.
#include "imaging/reader_base.h"

class TWebPGraphic : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    // "RIFF", a size, "WEBP".
    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;

private:
    void StoreRows(const uint8_t* pixels, int stride, bool withAlpha);
};
