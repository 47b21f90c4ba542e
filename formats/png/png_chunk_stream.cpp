/*
 * Writes the PNG signature and complete chunks to a stream, with numbers in big-endian order.
 * WritePNGHeaderChunk lays out the IHDR bytes and hands them to WritePNGChunk, which frames any
 * chunk; the caller writes the signature first and keeps the chunks in order.
 */
#include "formats/png/png_chunk_stream.h"

#include <zlib.h>

#include "platform/streams.h"

void PutBigEndian32(uint8_t* target, uint32_t value)
{
    target[0] = static_cast<uint8_t>(value >> 24);
    target[1] = static_cast<uint8_t>(value >> 16);
    target[2] = static_cast<uint8_t>(value >> 8);
    target[3] = static_cast<uint8_t>(value);
}

void WritePNGChunk(TStream& stream, const char* type, const uint8_t* data, size_t size)
{
    uint8_t lengthAndType[8];
    PutBigEndian32(lengthAndType, static_cast<uint32_t>(size));
    for (int i = 0; i < 4; ++i)
        lengthAndType[4 + i] = static_cast<uint8_t>(type[i]);

    uLong crc = crc32(0, lengthAndType + 4, 4);
    // An empty chunk may come with a null pointer, and crc32 answers a null buffer with its
    // initial value, which would lose the sum over the type.
    if (size > 0)
        crc = crc32(crc, data, static_cast<uInt>(size));
    uint8_t crcBytes[4];
    PutBigEndian32(crcBytes, static_cast<uint32_t>(crc));

    stream.WriteBuffer(lengthAndType, sizeof lengthAndType);
    if (size > 0)
        stream.WriteBuffer(data, size);
    stream.WriteBuffer(crcBytes, sizeof crcBytes);
}

void WritePNGSignature(TStream& stream)
{
    static constexpr uint8_t Signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    stream.WriteBuffer(Signature, sizeof Signature);
}

// Width takes bytes 0 to 3 and height 4 to 7, followed by five single-byte fields.
void WritePNGHeaderChunk(TStream& stream, const TPNGHeaderFields& fields)
{
    uint8_t data[13];
    PutBigEndian32(data, fields.Width);
    PutBigEndian32(data + 4, fields.Height);
    data[8] = fields.BitDepth;
    data[9] = fields.ColorType;
    data[10] = 0;  // compression method: deflate
    data[11] = 0;  // filter method: the five adaptive filters
    data[12] = fields.Interlace;
    WritePNGChunk(stream, "IHDR", data, sizeof data);
}
