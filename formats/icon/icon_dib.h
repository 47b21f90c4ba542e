#pragma once
// The bitmap form of an icon image: a BITMAPINFOHEADER whose height counts the
// colour (XOR) rows and the 1-bit transparency (AND) mask together, a colour
// table for up to 8 bits, then both rasters bottom-up with rows filled to 4
// bytes. All functions raise EInvalidGraphic "Icon image is not valid" for
// data they cannot read.
#include <cstdint>
#include <span>
#include <vector>

#include "formats/icon/icon_image.h"

// Judges the image from the start of its entry (the header suffices) and
// checks that an entry of EntrySize bytes holds all of it.
TIconImageInfo ReadDibInfo(std::span<const uint8_t> head, size_t entrySize);

// 1-, 4-, 8- and 24-bit images take their coverage from the mask; 32-bit ones
// from their alpha, unless every alpha is 0, as in icons made before alpha.
// A 32-bit image may lack the mask; then its alpha alone counts.
TIconImage DecodeDibImage(std::span<const uint8_t> entry);

// A 32-bit image with its alpha, and the mask for programs that ignore alpha.
std::vector<uint8_t> EncodeDibImage(const TIconImage& image);
