#pragma once
// Icon and cursor files: a directory of images, each a bitmap (DIB) or a PNG
// stream.
#include "formats/icon/icon_image.h"

class TStream;

// Reads the file that starts at the stream's position and answers the image a
// user would expect to see: the largest, and of equal sizes the deepest
// colour. The sizes and depths come from the images themselves, as the
// directory is often wrong. Raises EInvalidGraphic for content it cannot read
// and EReadError where the file ends before the data it promises.
TIconImage ReadIconFile(TStream& stream);

// Writes a file that holds Image alone, as a 32-bit bitmap.
void WriteIconFile(TStream& stream, const TIconImage& image);
