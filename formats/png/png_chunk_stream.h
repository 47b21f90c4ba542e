#pragma once
// Writing one PNG chunk: length, type, data and the CRC-32 over type and data.
#include <cstddef>
#include <cstdint>

class TStream;

// The largest data length a chunk may declare.
inline constexpr uint32_t MaxPNGChunkLength = 0x7FFFFFFF;

// Type is the four type characters; Size is at most MaxPNGChunkLength.
void WritePNGChunk(TStream& stream, const char* type, const uint8_t* data, size_t size);

void PutBigEndian32(uint8_t* target, uint32_t value);
