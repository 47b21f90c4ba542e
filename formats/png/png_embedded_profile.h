#pragma once
// The colour profile an iCCP chunk carries: a name, a compression method
// and the profile deflated.
#include <cstdint>
#include <span>
#include <vector>

// The inflated profile. Raises EColourProfileError, saying why, for a chunk
// that cannot be read; a profile inflating beyond any real profile's size
// counts as damaged.
std::vector<uint8_t> InflatePngProfile(std::span<const uint8_t> chunkData);
