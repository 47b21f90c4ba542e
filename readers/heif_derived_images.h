#pragma once
// The output sizes of a HEIF file's derived pictures: grids of tiles
// ("grid") and overlays ("iovl"), whose descriptions are item data.
#include "readers/heif_boxes.h"

// The largest output size that a grid or overlay item of the meta box gives.
TPictureSize LargestDerivedPicture(const TEndianBytes& bytes, TBoxSpan meta);
