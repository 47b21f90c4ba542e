#pragma once
// Turning a picture's stored pixels into the picture that its orientation
// says is visible.
#include "writers/exif_orientation.h"

class TBitmap;

// Visible becomes a 24-bit bitmap of the stored 24-bit one, mirrored and
// turned as orientation says; its width and height swap where SwapsSides.
void OrientBitmap(const TBitmap& stored, TOrientation orientation, TBitmap& visible);
