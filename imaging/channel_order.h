#pragma once
// Three-byte pixels from red-green-blue to the bitmap's blue-green-red (or
// back): the first and third bytes of each pixel change places.
#include <cstddef>
#include <cstdint>

// In and Out may be the same row, or rows that do not overlap.
void ReverseTriples(const uint8_t* in, uint8_t* out, size_t pixels);
