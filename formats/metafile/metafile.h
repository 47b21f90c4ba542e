#pragma once
// Windows metafiles (.wmf, placeable or plain, and .emf): vector drawings
// whose records are played onto the canvas at the size asked for. Their own
// size is their frame at 96 dots per inch, no side above 8192 pixels.
#include <cstdint>
#include <vector>

#include "platform/graphic.h"
#include "formats/metafile/metafile_geometry.h"


class TMetafile : public TGraphic {
    ZV_GRAPHIC_CLASS();

public:
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    // Raises EInvalidGraphic "Metafile is not valid" for anything else; warns
    // when the records break off before their end.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas& canvas, const TRect& rect) const override;

private:
    void DrawBand(TBitmap& target, const TRect& rect, const TRect& band) const;

    std::vector<uint8_t> FBytes;
    bool FEnhanced = false;
    // What the output shows: WMF logical units or EMF reference pixels.
    TRectF FFrame;
    int FWidth = 0;
    int FHeight = 0;
};
