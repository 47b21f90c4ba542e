#pragma once
// Reducing a true-colour bitmap to a palette of at most 256 colours.
#include <memory>

#include "formats/gif/gif_types.h"
#include "platform/pixel_formats.h"

class TBitmap;

// The reduction's colours, then black up to 256 entries.
TPalette PaddedPalette(TPalette colours);

// A new 8-bit bitmap of the source's size whose palette has 256 entries: the
// reduction's colours, then black. Raises a GIFException for reductions and
// diffusion kinds this version does not have.
std::unique_ptr<TBitmap> ReduceToPalette(const TBitmap& source, TPaletteReduction reduction,
                                         TErrorDiffusion diffusion);
