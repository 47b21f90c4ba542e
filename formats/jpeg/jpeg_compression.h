#pragma once
// Compressing a bitmap into a baseline JFIF stream.
#include <cstdint>
#include <vector>

class TBitmap;

// The bitmap must hold 24 bits per pixel. Quality is on libjpeg's 1..100
// scale. An empty bitmap gives no bytes at all. Codec failures raise EJPEG.
std::vector<uint8_t> CompressJPEG(const TBitmap& bitmap, int quality);
