#pragma once
// Work on single stored PCX rows that the colour manager does not do:
// joining two to four 1-bit planes into 4-bit pixels, laying pixels with alpha over
// white, and telling how much of a row a cut-short file gave.
#include <cstddef>
#include <cstdint>

#include "readers/pcx_header.h"

// Width 4-bit pixels from Planes 1-bit planes of BytesPerLine bytes each,
// two to a target byte with the first in the high nibble; plane n gives bit
// n of each pixel's value, the bits no plane gives are 0.
void JoinBitPlanes(const uint8_t* row, size_t bytesPerLine, int planes, int width, uint8_t* target);

// Blue, green, red pixels become opaque over white by the alpha plane's
// coverage: the output has no transparency.
void LayBGROverWhite(uint8_t* pixels, const uint8_t* alpha, int width);

// The pixels at the start of a row whose bytes in every plane are among the
// first DecodedBytes of the row.
int PixelsWithData(const TPCXHeader& header, size_t decodedBytes);
