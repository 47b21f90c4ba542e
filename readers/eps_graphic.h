#pragma once
// Encapsulated PostScript files with a binary header and a TIFF preview: the
// preview is what gets loaded, by the TIFF reader.
#include "readers/tiff_graphic.h"

class TEPSGraphic : public TTIFFGraphic {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream& stream);
    void LoadFromStream(TStream& stream) override;
};
