#pragma once
// Windows icons (.ico). A file may hold several images; the icon shows the one
// a user would expect: the largest, and of those the deepest colour.
#include "platform/graphic.h"
#include "formats/icon/icon_image.h"

class TIcon : public TGraphic {
    ZV_GRAPHIC_CLASS();

public:
    int Width() const override { return FImage.Width; }
    int Height() const override { return FImage.Height; }
    bool Transparent() const override { return true; }

    // Raises EInvalidGraphic "Icon image is not valid" (or a message about the
    // PNG of an entry) for content it cannot read and EReadError "Stream read
    // error" when the file ends early.
    void LoadFromStream(TStream& stream) override;
    // Writes a single-image icon file with 32-bit pixels; an empty icon writes
    // nothing.
    void SaveToStream(TStream& stream) override;
    void Assign(const TGraphic& source) override;
    // Pixels where the mask or alpha is transparent leave the canvas showing.
    void Draw(TCanvas& canvas, const TRect& rect) const override;

    // The chosen image: blue, green, red and coverage, top row first.
    const TBGRA& Pixel(int x, int y) const { return FImage.Pixels[static_cast<size_t>(y) * FImage.Width + x]; }

private:
    TIconImage FImage;
};
