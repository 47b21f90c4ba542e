#pragma once
// A picture's size from its header alone, for formats that tell it cheaply.
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/graphic.h"

// The size the picture decodes to with DecoderClass (upright, for a JPEG photo
// taken on its side), or none when only decoding can tell: the format keeps
// it elsewhere, or the header is damaged.
std::optional<TImageSize> PictureSizeFromHeader(const std::string& fileName, TGraphicClass decoderClass);
