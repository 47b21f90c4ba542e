#pragma once
// The colour space a bitmap's V4 or V5 information header names: sRGB, or
// an ICC profile stored in the file (embedded) or in a file of its own
// (linked, by its path).
#include <cstdint>
#include <vector>

class TStream;

struct TBitmapColourSpace {
    uint32_t Type = 0;           // bV5CSType; 0 in headers without one
    uint32_t ProfileOffset = 0;  // from the start of the information header
    uint32_t ProfileSize = 0;
};

// The profile the colour space names; empty for sRGB and for colour spaces
// without a profile. A profile that lies beyond the file, or a linked one
// that is not an existing regular file of at most 4 MB, is warned about and
// the colours taken as sRGB. HeaderStart and FileEnd are stream positions;
// the stream is left anywhere.
std::vector<uint8_t> ReadBitmapProfile(TStream& stream, int64_t headerStart, int64_t fileEnd,
                                       const TBitmapColourSpace& space);
