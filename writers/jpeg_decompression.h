#pragma once
// Decoding a JPEG stream into a 24-bit bitmap.
#include <cstddef>
#include <cstdint>

class TBitmap;

// Grayscale, YCbCr, RGB, CMYK and YCCK images all become blue, green, red.
// A picture whose pixels would pass MaxBitmapBytes is refused before anything
// is allocated for it; codec failures, truncated files and corrupt data raise
// EJPEG. Target is only touched once the header has been read.
void DecompressJPEG(const uint8_t* data, size_t size, TBitmap& target);
