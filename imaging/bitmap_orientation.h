#pragma once
// Turning a picture's stored pixels into the picture that its orientation
// says is visible.
#include "imaging/exif_orientation.h"

class TBitmap;

// Visible becomes a 24-bit bitmap of the stored 24-bit one, mirrored and
// turned as orientation says; its width and height swap where SwapsSides.
void OrientBitmap(const TBitmap& stored, TOrientation orientation, TBitmap& visible);

// The same for a 24-bit bitmap that turns into its own visible picture.
void OrientBitmapInPlace(TBitmap& picture, TOrientation orientation);
