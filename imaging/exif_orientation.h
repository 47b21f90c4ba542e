#pragma once
// The orientation that a photo's EXIF block gives it: cameras store the
// pixels as the sensor read them and say in EXIF how to turn them upright.
#include <cstddef>
#include <cstdint>
#include <optional>

// How the stored pixels become the visible picture, numbered as in EXIF.
enum class TOrientation : uint8_t {
    AsStored = 1,
    MirroredHorizontally = 2,
    Rotated180 = 3,
    MirroredVertically = 4,
    Transposed = 5,
    Rotated90Clockwise = 6,
    Transversed = 7,
    Rotated90CounterClockwise = 8,
};

// True for the orientations whose visible picture swaps width and height.
bool SwapsSides(TOrientation orientation);

// The Orientation tag of IFD0 in an APP1 segment's payload ("Exif", two
// zero bytes, then a TIFF structure). Nothing for another kind of segment, a
// missing or malformed tag, or a structure that points past the segment;
// values outside 1..8 mean AsStored.
std::optional<TOrientation> ExifOrientation(const uint8_t* segment, size_t size);

// The same tag in a bare TIFF structure, as WebP and HEIF files keep their
// EXIF block.
std::optional<TOrientation> TIFFOrientation(const uint8_t* structure, size_t size);

// Either of the two: some writers keep the segment's "Exif" marker in front
// of the structure where the format asks for the structure alone.
std::optional<TOrientation> ExifBlockOrientation(const uint8_t* block, size_t size);
