#pragma once
// Encoding the raster of a PNG object's header into its IDAT chunks.
class TPNGObject;
class TStream;

// Streams row by row: besides the raster only a few rows and the deflate
// output buffer are held, never the whole filtered image.
void WritePNGImageData(const TPNGObject& owner, TStream& stream);
