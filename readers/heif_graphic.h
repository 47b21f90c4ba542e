#pragma once
// HEIF pictures (".heic", ".heif", ".hif": HEVC-coded, as phones save photos)
// and AVIF pictures (".avif": AV1-coded), decoded by libheif: the primary
// image, turned and mirrored as the file says, alpha laid over white, 10-
// and 12-bit samples rounded to 8 bits.
#include "imaging/reader_base.h"

// What both families share; each tells its own brands apart.
class THEIFContainerGraphic : public DOzeriduZoDezazov {
public:
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;
    void LoadFromStream(TStream& stream) override;

protected:
    virtual const char* FormatName() const = 0;
};

class THEIFGraphic : public THEIFContainerGraphic {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream& stream);

protected:
    const char* FormatName() const override { return "HEIF"; }
};

class TAVIFGraphic : public THEIFContainerGraphic {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream& stream);

protected:
    const char* FormatName() const override { return "AVIF"; }
};
