/*
 * Builds PNG data from the inside out: values become big-endian bytes, bytes become chunks, and
 * Png joins the chunks in the order given. Nothing is validated, so a test can pass odd header
 * values or altered chunks.
 */
#include "tests/png_test_files.h"

#include <zlib.h>

TPngBytes BigEndian32(uint32_t value)
{
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

// The length counts the data alone, while the CRC covers type and data; hence the 4 length bytes
// are skipped. Iend has length 0 but still a CRC over its type.
TPngBytes Chunk(std::string_view type, const TPngBytes& data)
{
    TPngBytes chunk = BigEndian32(static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    const TPngBytes crcBytes = BigEndian32(static_cast<uint32_t>(crc));
    chunk.insert(chunk.end(), crcBytes.begin(), crcBytes.end());
    return chunk;
}

TPngBytes Ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace)
{
    TPngBytes data = BigEndian32(width);
    const TPngBytes heightBytes = BigEndian32(height);
    data.insert(data.end(), heightBytes.begin(), heightBytes.end());
    // The two zeros are the compression and filter methods, the only values PNG defines.
    data.insert(data.end(), {depth, colourType, 0, 0, interlace});
    return Chunk("IHDR", data);
}

TPngBytes Deflate(const TPngBytes& raw)
{
    // compressBound gives the worst case; compress then sets size to the bytes written, and the
    // rest is cut off.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    TPngBytes compressed(size);
    compress(compressed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    compressed.resize(size);
    return compressed;
}

TPngBytes Idat(const TPngBytes& scanlines)
{
    return Chunk("IDAT", Deflate(scanlines));
}

TPngBytes Iend()
{
    return Chunk("IEND", {});
}

TPngBytes Png(const std::vector<TPngBytes>& chunks)
{
    TPngBytes png = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const TPngBytes& chunk : chunks)
        png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}
