#pragma once
// Windows bitmap files (.bmp, .dib, .rle).
class TBitmap;
class TStream;

// Reads a bitmap file from the stream's position into Bitmap; raises
// EInvalidGraphic "Bitmap image is not valid" for content it cannot read and
// "Stream read error" when the file ends early.
void ReadBitmapFile(TStream& stream, TBitmap& bitmap);

// Writes the bitmap as an uncompressed Windows bitmap file with a 40-byte
// information header; an empty bitmap writes nothing.
void WriteBitmapFile(TStream& stream, const TBitmap& bitmap);
