#pragma once
// Just enough of the ISO base media file structure of HEIF and AVIF files
// to see what the decoding library does not tell.
#include <cstddef>
#include <cstdint>

// True when the file's item properties include a rotation ("irot") or a
// mirroring ("imir"). Such a file says its orientation there, and its EXIF
// orientation, which phones write as well, must not turn it a second time.
bool HasTransformProperties(const uint8_t* file, size_t size);
