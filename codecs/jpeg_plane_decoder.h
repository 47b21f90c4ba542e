#pragma once
// One sample plane from a complete JPEG datastream, as Paint Shop Pro stores
// JPEG-compressed channels: the plane takes the luminance of the picture, or
// one of its red, green and blue components.
#include <cstdint>

#include "codecs/decoder.h"

class TJPEGPlaneDecoder : public TDecoder {
public:
    // Component -1 is the luminance, 0 to 2 red, green and blue. Rows of the
    // plane are RowBytes apart.
    TJPEGPlaneDecoder(int component, int rowBytes);

    // Source holds packedSize bytes of JPEG data, dest room for unpackedSize
    // bytes. Fills as many rows and columns of the plane as the picture has;
    // the rest of dest is left alone. Pointers are not moved on. Codec
    // failures raise EJPEG with the codec's message.
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;
    void EncodeBlock(const uint8_t*, uint8_t*, uint32_t, uint32_t&) override {}

private:
    int FComponent;
    int FRowBytes;
};
