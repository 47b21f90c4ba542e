#pragma once
// Proof that a written output holds the picture before its original is
// deleted: the output is read back with our own readers and must have the
// size written and decode without a warning; lossless formats (BMP, GIF,
// PNG, lossless WebP) must also give back the very pixels written.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/conversion_options.h"
#include "imaging/exif_orientation.h"

class TBitmap;
class TGraphic;

struct TWrittenPicture {
    int Width = 0;
    int Height = 0;
    std::optional<uint32_t> PixelChecksum;  // for lossless formats
    // As the output's metadata gives it: readers that turn pictures by it
    // show the output turned.
    TOrientation Orientation = TOrientation::AsStored;
};

// Draws the picture at its own size onto a white 24-bit bitmap; true when
// the white shows through anywhere (the picture had transparency).
bool DrawOnWhite(const TGraphic& graphic, TBitmap& output);

// Draws the picture at its own size onto a transparent 32-bit bitmap with
// alpha, which then holds its pixels and their coverage.
void DrawKeepingAlpha(const TGraphic& graphic, TBitmap& output);

// A checksum of a 24-bit bitmap's pixels.
uint32_t PixelChecksum(const TBitmap& bitmap);

// The same checksum of 24-bit rows as they come, top to bottom, without the
// bitmap they make.
class TRowChecksum {
public:
    void Add(const uint8_t* bgr, int width);
    uint32_t Value() const { return FValue; }

private:
    uint32_t FValue = 0;  // of no rows at all
};

// The checksum of the pixels a lossless format writes for Bitmap, as they
// show on white (for GIF files, after the colour reduction); nothing for the
// lossy formats (JPEG, AVIF, WebP unless lossless).
std::optional<uint32_t> WrittenPixelsChecksum(TBitmap& bitmap, TTargetFormat format,
                                              const TEncoderSettings& settings = {});

// Why the output's bytes do not read back as Written, or nothing.
std::optional<std::string> CheckWrittenOutput(std::vector<uint8_t> output, TTargetFormat format,
                                              const TWrittenPicture& written);
