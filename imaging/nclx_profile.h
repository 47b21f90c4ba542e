#pragma once
// Colours given by code points (ITU-T H.273 primaries and transfer
// characteristics, as HEIF and AVIF files give them in an "nclx" colour
// box) rather than by an ICC profile.
#include <cstdint>
#include <vector>

// An ICC profile for RGB samples with these primaries and this transfer,
// for the conversion to sRGB. Empty when they are sRGB's (or unspecified,
// which readers take as sRGB) and when either is one this program cannot
// reproduce, such as the HDR transfers PQ and HLG: those pictures are taken
// as sRGB, as before.
std::vector<uint8_t> NclxProfile(uint16_t primaries, uint16_t transfer);
