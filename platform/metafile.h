#pragma once
// Windows metafiles (.wmf, .emf). Reading them is not available yet: loading
// ends in a clear message instead of a wrong picture.
#include "platform/graphic.h"

class TMetafile : public TGraphic {
    ZV_GRAPHIC_CLASS();

public:
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void Draw(TCanvas&, const TRect&) const override {}
};
