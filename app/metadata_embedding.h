#pragma once
// Writing a source's metadata into the bytes of its output: EXIF, XMP and
// IPTC into JPEG files, EXIF and XMP into WebP files (both through exiv2);
// EXIF (an eXIf chunk) and XMP (an iTXt chunk) into PNG files. Bitmaps and
// GIF files have no place for them; AVIF outputs are written without them.
#include <cstdint>
#include <vector>

#include "app/conversion_options.h"

struct TPictureMetadata;

bool HoldsMetadata(TTargetFormat format);

// File, a complete output of Format of Width x Height pixels, with Metadata
// added: the pixel dimensions given are the output's, and since outputs are
// sRGB a colour space given is sRGB. Raises exiv2's exception when it cannot
// write them.
std::vector<uint8_t> EmbedMetadata(const std::vector<uint8_t>& file, TTargetFormat format,
                                   const TPictureMetadata& metadata, int width, int height);
