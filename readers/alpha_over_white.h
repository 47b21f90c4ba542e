#pragma once
// Pixels with alpha laid over white while a reader stores them, so that the
// bitmap holds no transparency for later stages (drawing, reducing) to handle.
#include <cstddef>
#include <cstdint>

// Count blue-green-red-alpha pixels over white; their alpha becomes opaque.
void LayBGRAOverWhite(uint8_t* pixels, int count);

// Count blue-green-red pixels over white by a separate alpha plane whose
// values lie AlphaStep bytes apart (the high byte first for 16-bit alpha).
void LayBGROverWhite(uint8_t* pixels, int count, const uint8_t* alpha, size_t alphaStep);

// Count blue-green-red-alpha pixels into a bitmap row: as they are when the
// bitmap keeps alpha, otherwise laid over white into 24-bit pixels.
void StoreBGRAPixels(uint8_t* pixels, int count, uint8_t* target, bool targetHasAlpha);
