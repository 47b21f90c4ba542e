#pragma once
// Pixels with alpha laid over white while a reader stores them, so that the
// bitmap holds no transparency for later stages (drawing, reducing) to handle.
#include <cstdint>

// Count blue-green-red-alpha pixels over white; their alpha becomes opaque.
void LayBGRAOverWhite(uint8_t* pixels, int count);
