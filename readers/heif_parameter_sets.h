#pragma once
// The picture size that the HEVC parameter sets of a HEIF file code, read
// from the HEVC configuration box ("hvcC") of an item.
#include "readers/heif_boxes.h"

// The largest coded picture of the configuration's sequence parameter sets.
TPictureSize LargestCodedPicture(const TEndianBytes& file, TBoxSpan configuration);
