#pragma once
// Samples as TIFF files store them, made into what the colour manager takes:
// bytes of reversed bit order (fill order 2), and samples of depths and
// formats it does not read (signed and floating-point samples, 32-bit
// integers, gray levels with alpha) turned into 8-bit levels.
#include <cstddef>
#include <cstdint>

// SampleFormat: 1 unsigned integers, 2 signed (two's complement), 3 IEEE
// floating point; 4 (undefined) and anything else read as unsigned.
enum class TSampleKind { Unsigned, Signed, Float };

struct TSampleFormat {
    uint8_t Bits = 8;
    TSampleKind Kind = TSampleKind::Unsigned;
    bool BigEndian = false;
};

TSampleKind SampleKindOf(uint32_t sampleFormatTag);

// Fill order 2: each byte holds its first bit in the lowest place.
void ReverseBitOrder(uint8_t* bytes, size_t count);

// Whether SamplesTo8Bits reads this format: unsigned integers of 1, 2, 4, 8,
// 16 and 32 bits, signed ones of 8, 16 and 32 bits, floating point of 16,
// 32 and 64 bits.
bool ConvertsTo8Bits(const TSampleFormat& format);

// Count samples packed from the row's first bit become 8-bit levels in
// Target: unsigned integers over their range (deeper than 8 bits by their
// high byte, as the colour manager reduces 16-bit samples), signed ones
// from the lowest value (black) to the highest (white), floating-point ones
// from 0 to 1, what lies outside clamped.
void SamplesTo8Bits(const uint8_t* row, size_t count, const TSampleFormat& format, uint8_t* target);
