/*
 * Byte-level helpers on one row in caller-owned buffers; the three functions share no state and
 * check no buffer sizes.
 */
#include "readers/pcx_rows.h"

#include <algorithm>

#include "platform/conversion_notes.h"
#include "platform/alpha_blend.h"

void JoinBitPlanes(const uint8_t* row, size_t bytesPerLine, int planes, int width, uint8_t* target)
{
    for (int x = 0; x < width; ++x) {
        const size_t byte = size_t(x) / 8;
        const int shift = 7 - x % 8;
        uint8_t value = 0;
        for (int plane = 0; plane < planes; ++plane)
            value |= uint8_t(((row[plane * bytesPerLine + byte] >> shift) & 1) << plane);
        uint8_t& pair = target[x / 2];
        // Only one nibble is replaced, so with an odd width the last byte's low nibble keeps its
        // earlier content.
        pair = x % 2 == 0 ? uint8_t((pair & 0x0F) | (value << 4)) : uint8_t((pair & 0xF0) | value);
    }
}

void LayBGROverWhite(uint8_t* pixels, const uint8_t* alpha, int width)
{
    uint8_t lowest = 255;
    for (int x = 0; x < width; ++x) {
        lowest = std::min(lowest, alpha[x]);
        for (int c = 0; c < 3; ++c)
            pixels[3 * x + c] = Blend(pixels[3 * x + c], 255, alpha[x]);
    }
    // The row's smallest alpha is reported once, after every pixel is blended; a width of 0
    // reports 255.
    NoteCoverage(lowest);
}

// A pixel has its data when its bits in the last plane were decoded, since
// the planes come one after the other.
int PixelsWithData(const TPCXHeader& header, size_t decodedBytes)
{
    const size_t lastPlaneStart = header.Planes == 0 ? 0 : header.RowBytes() - header.BytesPerLine;
    if (header.Planes == 0 || header.BitsPerPixel == 0 || decodedBytes <= lastPlaneStart)
        return 0;
    const uint64_t bits = uint64_t(decodedBytes - lastPlaneStart) * 8;
    // With 10 bytes per line, RowBytes() of 30 and 22 decoded bytes, the last plane has 2 bytes:
    // at 1 bit per pixel that is 16 pixels, fewer if the width is less.
    return int(std::min<uint64_t>(bits / header.BitsPerPixel, uint64_t(std::max(header.Width(), 0))));
}
