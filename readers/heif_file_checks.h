#pragma once
// What the HEIF decoding library does not tell, or does not check, read
// from the file's boxes before the library sees it.
#include <cstddef>
#include <cstdint>

// True when the file's item properties include a rotation ("irot") or a
// mirroring ("imir"). Such a file says its orientation there, and its EXIF
// orientation, which phones write as well, must not turn it a second time.
bool HasTransformProperties(const uint8_t* file, size_t size);

// False when an HEVC parameter set codes a picture, or a grid or overlay
// puts one together, larger than every picture size ("ispe") the file
// declares (beyond the coding's padding): the library would make a picture
// of that size, taking seconds and gigabytes for a file of a few bytes.
bool PicturesFitDeclaredSizes(const uint8_t* file, size_t size);
