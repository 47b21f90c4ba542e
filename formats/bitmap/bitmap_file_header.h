#pragma once
// The headers of a Windows bitmap file, checked and reduced to what decoding
// the pixels needs.
#include <cstdint>
#include <vector>

#include "formats/bitmap/bitmap_file_bitfields.h"
#include "platform/pixel_formats.h"

class TStream;

// Jpeg and Png: the pixel data is a whole JPEG or PNG file.
enum class TBitmapCompression { None, Rle8, Rle4, Bitfields, Jpeg, Png };

inline bool IsRunLength(TBitmapCompression compression)
{
    return compression == TBitmapCompression::Rle8 || compression == TBitmapCompression::Rle4;
}

inline bool IsEmbeddedFile(TBitmapCompression compression)
{
    return compression == TBitmapCompression::Jpeg || compression == TBitmapCompression::Png;
}

struct TBitmapFileLayout {
    int Width = 0;
    int Height = 0;  // always positive; see TopDown
    bool TopDown = false;
    int BitCount = 0;
    TBitmapCompression Compression = TBitmapCompression::None;
    TChannelMasks Masks;  // with Bitfields only
    TPalette Palette;     // the colour table of 1, 2, 4 and 8 bits per pixel
    // Bytes of pixel data to read: all rows when uncompressed, otherwise what
    // the file holds of the compressed data or the embedded file.
    int64_t PixelDataBytes = 0;
    // The ICC profile of the colours; empty for sRGB.
    std::vector<uint8_t> Profile;
};

// Reads the file header, the information header, the masks and the colour
// table, and the colour profile the header names, from the stream's position
// and leaves the stream at the pixel data.
// Raises EInvalidGraphic for any value that cannot be right (including
// uncompressed rows that the rest of the stream cannot hold) and EReadError
// when the headers are cut short.
TBitmapFileLayout ReadBitmapFileHeaders(TStream& stream);

// Bytes of one uncompressed row in the file: filled to a multiple of 4.
uint64_t FileRowSize(const TBitmapFileLayout& layout);
