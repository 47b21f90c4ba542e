#pragma once
// Decoding a JPEG stream into a 24-bit bitmap.
#include <cstddef>
#include <cstdint>

class TBitmap;

// Grayscale, YCbCr, RGB, CMYK and YCCK images all become blue, green, red.
// Target holds the visible picture: an EXIF orientation is applied, since
// the files written from it carry no EXIF to say it any more. A picture
// whose pixels would pass MaxBitmapBytes, either way up, is refused before
// anything is allocated for it; codec failures, truncated files and corrupt
// data raise EJPEG with the codec's message. Target is only touched once the
// header has been read.
void DecompressJPEG(const uint8_t* data, size_t size, TBitmap& target);
