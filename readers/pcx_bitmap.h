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

// Registers the class for "PCX" with the picture container; called after the
// format registry is filled, so that it wins the extension.
void RegisterPCXBitmapFormat();
