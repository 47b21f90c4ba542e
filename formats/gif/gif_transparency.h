#pragma once
// A bitmap with alpha as a GIF frame holds it: a pixel is either covered or
// not, so one palette entry marks the pixels less than half covered and the
// others are laid over white before the colour reduction.
#include <cstdint>
#include <memory>

class TBitmap;

// Alpha of at least this keeps a pixel's colour.
inline constexpr uint8_t GIFCoveredAlpha = 128;

// The 24-bit picture the palette is chosen for: Source over white.
std::unique_ptr<TBitmap> ShownOverWhite(const TBitmap& source);

// Gives the pixels of Indexed (8 bits, Source's size) that Source leaves
// less than half covered an entry of their own, and returns it: an entry no
// covered pixel uses, or else the least used one, whose pixels move to the
// nearest other entry.
uint8_t MarkUncoveredPixels(const TBitmap& source, TBitmap& indexed);
