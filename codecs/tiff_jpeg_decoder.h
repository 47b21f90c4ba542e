#pragma once
// JPEG-compressed TIFF strips and tiles (compression 7) through libjpeg,
// with the file's shared JPEG tables loaded once for all strips. Each strip
// is one complete JPEG datastream that must match the image description
// exactly. YCbCr rows come out as blue, green, red bytes (the TIFF reader
// declares the source model clrBGR for them); YCCK as CMYK; every other
// layout (gray, RGB, CMYK, separate planes) as the samples it holds.
// Failures of the library raise EJPEG with the library's own message.
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/decoder.h"
#include "imaging/image_properties.h"

class TTIFFJPEGDecoder : public TDecoder {
public:
    // The properties are read again at every strip (RowCursor moves on), so
    // they must outlive the decoder; the JPEG tables are copied here.
    explicit TTIFFJPEGDecoder(const TImageProperties& properties);
    ~TTIFFJPEGDecoder() override;

    void BeginDecode() override;
    // One strip: source holds packedSize bytes of JPEG data, dest room for
    // unpackedSize bytes of rows LineBytes apart. Stops early when the strip
    // holds fewer rows (a short last strip). Pointers are not moved on.
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;
    void EndDecode() override;
    void EncodeBlock(const uint8_t*, uint8_t*, uint32_t, uint32_t&) override {}

private:
    struct TLibrary;

    void LoadTables();
    void CheckStrip() const;
    void ChooseColourSpaces();
    size_t RowsWanted(int32_t unpackedSize) const;
    void ReadRows(uint8_t* dest, size_t rows);

    const TImageProperties& FProperties;
    std::vector<uint8_t> FTables;
    std::unique_ptr<TLibrary> FLibrary;
    int FHorizontalSampling = 1;
    int FVerticalSampling = 1;
    std::vector<uint8_t> FRow;
};
