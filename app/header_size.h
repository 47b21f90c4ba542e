#pragma once
// A picture's size from its header alone, for formats that tell it cheaply.
// The readers for each kind of header are the format table's entries.
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/graphic.h"

// The size the picture decodes to with DecoderClass (upright, for a JPEG photo
// taken on its side), or none when only decoding can tell: the format keeps
// it elsewhere, or the header is damaged.
std::optional<TImageSize> PictureSizeFromHeader(const std::string& fileName, TGraphicClass decoderClass);

// The header readers, one per kind of picture class.
std::optional<TImageSize> ReaderHeaderSize(const std::string& fileName, TGraphicClass readerClass);
std::optional<TImageSize> BitmapHeaderSize(const std::string& fileName, TGraphicClass);
std::optional<TImageSize> JPEGHeaderSize(const std::string& fileName, TGraphicClass);
std::optional<TImageSize> GIFHeaderSize(const std::string& fileName, TGraphicClass);
std::optional<TImageSize> IconHeaderSize(const std::string& fileName, TGraphicClass);
