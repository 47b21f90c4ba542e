#pragma once
// Writing the signature and PNG chunks: length, type, data and the CRC-32
// over type and data.
#include <cstddef>
#include <cstdint>

class TStream;

// The largest data length a chunk may declare.
inline constexpr uint32_t MaxPNGChunkLength = 0x7FFFFFFF;

// Type is the four type characters; Size is at most MaxPNGChunkLength.
void WritePNGChunk(TStream& stream, const char* type, const uint8_t* data, size_t size);

void PutBigEndian32(uint8_t* target, uint32_t value);

// The eight bytes every PNG file starts with.
void WritePNGSignature(TStream& stream);

// What the IHDR chunk says; its compression and filter methods are always 0.
struct TPNGHeaderFields {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t BitDepth = 8;
    uint8_t ColorType = 0;
    uint8_t Interlace = 0;
};
void WritePNGHeaderChunk(TStream& stream, const TPNGHeaderFields& fields);
