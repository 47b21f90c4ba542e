#pragma once
// The colour map of a Targa file: entries of 15 or 16 bits (5-5-5), 24 bits
// (blue, green, red) or 32 bits (blue, green, red, attribute).
#include "platform/pixel_formats.h"

class TColorManager;
class TStream;
struct TTargaHeader;

// Reads the colour map at the stream's position and leaves the stream just
// after it; the palette holds its first 256 entries, and is empty for entry
// sizes that carry no colours the reader knows.
TPalette ReadTargaColourMap(TStream& stream, const TTargaHeader& header, const TColorManager& colours);
