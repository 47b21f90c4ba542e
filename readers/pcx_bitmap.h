#pragma once
// The picture class that loads ".pcx" files by their extension, when no
// reader recognised their content.
#include "platform/bitmap.h"

class TPCXBitmap : public TBitmap {
    ZV_GRAPHIC_CLASS();

public:
    // Raises EGraphicFormat when the file cannot be read.
    void LoadFromStream(TStream& stream) override;
};
