#pragma once
// Run-length compressed pixels of 4 and 8 bits (BI_RLE4, BI_RLE8).
#include <cstdint>

class TBitmap;
class TStream;

// Decodes ByteCount bytes of the stream into Bitmap, a pf4bit or pf8bit
// bitmap already of the image's size; the data describes the bottom row
// first. Pixels the data never sets are index 0, pixels beyond a row's end
// are dropped, and decoding stops at the end-of-bitmap code, at the end of
// the data, or where a line end or a delta leaves the image.
void DecodeRle(TStream& stream, int64_t byteCount, TBitmap& bitmap);
