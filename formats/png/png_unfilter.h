#pragma once
// Undoing the five PNG row filters, the inner loop of every PNG read.
#include <cstddef>
#include <cstdint>

// Undoes filter type Filter in place. Prior is the unfiltered row above
// (zeros for the first row of a pass); Distance is the bytes of one pixel,
// from 1 to 8. Raises a Filter fault for a type beyond Paeth.
void UnfilterPngRow(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t length, size_t distance);
