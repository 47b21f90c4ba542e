#pragma once
// The PNG picture class: writes a bitmap as a PNG file with its settings.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphic.h"
#include "formats/png/png_types.h"

class TBitmap;
class TChunk;
class TChunkIHDR;

using TPNGList = std::vector<std::unique_ptr<TChunk>>;

class TPNGObject : public TGraphic, public TPNGWriteSettings {
    ZV_GRAPHIC_CLASS();

public:
    TPNGObject();
    ~TPNGObject() override;
    TPNGObject(const TPNGObject&) = delete;
    TPNGObject& operator=(const TPNGObject&) = delete;

    int Width() const override;
    int Height() const override;

    // A PNG object is copied chunk by chunk, a bitmap imported through
    // AssignBitmapHandle.
    void Assign(const TGraphic& source) override;
    // Rebuilds the chunk list: IHDR, PLTE for a palette bitmap, tRNS for a
    // transparent one, IDAT, IEND.
    void AssignBitmapHandle(const TBitmap& bitmap, bool transparent, TColor transparentColor);

    // The signature and every chunk in list order; nothing at all for an
    // empty picture.
    void SaveToStream(TStream& stream) override;
    // Only files that the PNG reader rejected come here, so reading refuses.
    void LoadFromStream(TStream& stream) override;
    void Draw(TCanvas& canvas, const TRect& rect) const override;

    // The first chunk; only valid while the list is not empty.
    const TChunkIHDR& Header() const;
    const TGammaTable& EncodingGamma() const { return FEncodingGamma; }

private:
    TPNGList FChunks;
    TGammaTable FDrawingGamma = IdentityGammaTable();
    TGammaTable FEncodingGamma = IdentityGammaTable();
};
