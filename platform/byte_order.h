/*
 * Reads and appends integers byte by byte, so the result depends on neither the host's byte order
 * nor alignment.
 */
#pragma once
// Little-endian fields, as Windows bitmap and icon files store them.
#include <cstdint>
#include <vector>

inline uint16_t ReadLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLE32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void AppendLE16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendLE32(std::vector<uint8_t>& out, uint32_t value)
{
    // Low half first: 0x12345678 is appended as 78 56 34 12.
    AppendLE16(out, static_cast<uint16_t>(value));
    AppendLE16(out, static_cast<uint16_t>(value >> 16));
}
