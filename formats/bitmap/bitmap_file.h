#pragma once
// Windows bitmap files (.bmp, .dib, .rle).
#include <cstdint>
#include <vector>

#include "platform/pixel_formats.h"

class TBitmap;
class TRowSink;
class TStream;

// Reads a bitmap file from the stream's position into Bitmap; raises
// EInvalidGraphic "Bitmap image is not valid" for content it cannot read and
// "Stream read error" when the file ends early. With a sink, a file whose
// rows stand on their own hands them over instead (see TRowSink), leaving
// Bitmap a band of them.
void ReadBitmapFile(TStream& stream, TBitmap& bitmap, TRowSink* sink = nullptr);

// Writes the bitmap as an uncompressed Windows bitmap file with a 40-byte
// information header; an empty bitmap writes nothing.
void WriteBitmapFile(TStream& stream, const TBitmap& bitmap);

// The file header, the 40-byte information header and the masks or colour
// table of an uncompressed file of Width x Height pixels of Format; its rows
// follow bottom-up, each filled with zeros to a multiple of 4 bytes.
std::vector<uint8_t> BitmapFileHeaders(int width, int height, TPixelFormat format, const TPalette& palette);
