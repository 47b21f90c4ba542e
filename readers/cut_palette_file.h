#pragma once
// The palette files of Dr. Halo images: 512-byte blocks, the first starting
// with a 40-byte header that names the highest colour index; entries of three
// 16-bit levels never cross a block boundary.
#include <string>

#include "platform/pixel_formats.h"

// The palette of the file; raises EInvalidGraphic when it names more colours
// than a palette holds or is cut short.
TPalette ReadCUTPaletteFile(const std::string& fileName);
