#pragma once
// HEIF pictures (".heic", ".heif", ".hif": HEVC-coded, as phones save photos)
// and AVIF pictures (".avif": AV1-coded), decoded by libheif: the primary
// image, turned and mirrored as the file says, brought to sRGB from the
// colours its file gives, alpha laid over white, 10- and 12-bit samples
// rounded to 8 bits.
#include <cstdint>
#include <span>

#include "imaging/reader_base.h"

struct heif_error;
struct heif_image;
struct heif_image_handle;

// What both families share; each tells its own brands apart.
class THEIFContainerGraphic : public DOzeriduZoDezazov {
public:
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;

protected:
    virtual const char* FormatName() const = 0;
    // The picture is found only with the whole file in hand, by LoadPixels.
    void CheckHeader(TStream& stream) override { DOzeriduZoDezazov::ReadHeader(stream, 0); }
    void LoadPixels(TStream& stream) override;
    const char* FirstStage() const override { return STransfering; }

private:
    // Raises the load error with the library's text for anything but success.
    void Check(const heif_error& error) const;
    heif_image* Decode(heif_image_handle& handle) const;
    void StoreRows(heif_image& image, std::span<const uint8_t> profile);
    void ReportDecodingWarnings(heif_image& image) const;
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
