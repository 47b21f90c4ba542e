#pragma once
// Work on single rows of TIFF samples before and after the colour manager:
// undoing the horizontal predictor, and laying pixels with alpha over white
// (the output has no transparency, so the reader delivers opaque pixels).
#include <cstdint>

// Predictor 2: each sample was stored as the difference to the same sample
// of the pixel on its left. Samples are 8 or 16 bits (in the file's byte
// order); other depths are left as they are.
void UndoHorizontalPredictor(uint8_t* row, uint32_t width, uint32_t samplesPerPixel, uint32_t bitsPerSample,
                             bool bigEndian);

// Associated alpha is already multiplied into the colour; unassociated is not.
enum class TAlphaKind { None, Associated, Unassociated };

// Blue, green, red, alpha pixels become opaque pixels over white.
void LayBGRAOverWhite(uint8_t* pixels, uint32_t count, TAlphaKind kind);

// 8-bit gray and alpha samples, Stride bytes from pixel to pixel, become
// gray levels over white in Target (one byte per pixel).
void LayGrayOverWhite(const uint8_t* gray, const uint8_t* alpha, uint32_t stride, uint32_t count, TAlphaKind kind,
                      uint8_t* target);
