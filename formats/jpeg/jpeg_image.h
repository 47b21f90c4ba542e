#pragma once
// The JPEG picture class: compresses a bitmap into a baseline JFIF file on
// saving, and decodes JPEG files that the picture container loads by their
// extension.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphic.h"
#include "formats/jpeg/jpeg_decompression.h"
#include "imaging/row_sink.h"

class TBitmap;

class TJPEGImage : public TGraphic, public TRowHandingReader {
    ZV_GRAPHIC_CLASS();

public:
    TJPEGImage();
    ~TJPEGImage() override;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // On libjpeg's 1..100 scale; used when the next save compresses.
    int CompressionQuality = 90;
    // Set before loading, lets a picture that is going to be reduced much be
    // decoded at 1/2, 1/4 or 1/8 of its size (see JPEGScaleDenominator).
    TReducedSizeFor ReducedSizeFor;

    int Width() const override;
    int Height() const override;

    // From a bitmap: drops the JPEG data held and keeps a 24-bit copy of the
    // image; nothing is compressed yet. From a JPEG image: copies both.
    void Assign(const TGraphic& source) override;
    // Writes the JPEG data held, compressing the image first when there is
    // none; an empty image gives no bytes at all.
    void SaveToStream(TStream& stream) override;
    // Keeps the stream's bytes as the JPEG data and decodes them, turned
    // upright as their EXIF orientation says. With RowSink, a picture that
    // needs no turning goes there row by row instead, and neither its bytes
    // nor its pixels are kept.
    void LoadFromStream(TStream& stream) override;
    void Draw(TCanvas& canvas, const TRect& rect) const override;
    bool GiveOpaquePixels(TBitmap& target) override;

    const std::vector<uint8_t>& Data() const { return FData; }

private:
    std::vector<uint8_t> FData;
    std::unique_ptr<TBitmap> FBitmap;
};
