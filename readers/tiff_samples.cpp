/*
 * Reduces one row of samples to 8-bit levels. SamplesTo8Bits unpacks depths below 8 bits with
 * PackedLevel; wider samples are first gathered into a 64-bit integer in the file's byte order,
 * then either reinterpreted as floating point and scaled, or cut to their high byte.
 */
#include "readers/tiff_samples.h"

#include <cmath>
#include <cstring>

namespace {

uint64_t LoadUnsigned(const uint8_t* bytes, size_t size, bool bigEndian)
{
    uint64_t value = 0;
    // Here i counts from the least significant byte, so big-endian 12 34 (hex) takes 34 unshifted,
    // then 12 shifted by 8.
    for (size_t i = 0; i < size; ++i)
        value |= uint64_t{bytes[bigEndian ? size - 1 - i : i]} << (8 * i);
    return value;
}

double HalfFloat(uint16_t bits)
{
    // Exponent 0 has no implied leading bit; the others add 0x400. For 0x3C00 the exponent is 15
    // and the mantissa 0, giving 1024 * 2^-10 = 1.
    const int exponent = (bits >> 10) & 0x1F;
    const int mantissa = bits & 0x3FF;
    double value;
    if (exponent == 0)
        value = std::ldexp(mantissa, -24);
    else if (exponent == 0x1F)
        value = mantissa != 0 ? std::nan("") : INFINITY;
    else
        value = std::ldexp(mantissa + 0x400, exponent - 25);
    return (bits & 0x8000) != 0 ? -value : value;
}

double FloatOf(uint64_t bits, uint8_t width)
{
    if (width == 16)
        return HalfFloat(uint16_t(bits));
    if (width == 32) {
        const uint32_t narrow = uint32_t(bits);
        float value;
        std::memcpy(&value, &narrow, sizeof value);
        return value;
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// NaN shows black, as 0 does.
uint8_t LevelOfFloat(double value)
{
    // The negated test also catches NaN, which would fail every comparison and reach lround.
    if (!(value > 0))
        return 0;
    return value >= 1 ? 255 : uint8_t(std::lround(value * 255));
}

uint8_t PackedLevel(const uint8_t* row, size_t index, uint8_t bits)
{
    // Samples fill each byte from the high bits down. With 2 bits, index 5 starts at bit 10: byte
    // 1, shifted right by 4. Values 0 to 3 become 0, 85, 170, 255.
    const size_t bit = index * bits;
    const unsigned largest = (1u << bits) - 1;
    const unsigned value = (row[bit / 8] >> (8 - bits - bit % 8)) & largest;
    return uint8_t(value * 255 / largest);
}

}  // namespace

TSampleKind SampleKindOf(uint32_t sampleFormatTag)
{
    switch (sampleFormatTag) {
    case 2: return TSampleKind::Signed;
    case 3: return TSampleKind::Float;
    default: return TSampleKind::Unsigned;
    }
}

void ReverseBitOrder(uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        // Swaps halves, then pairs, then single bits: 0x01 becomes 0x10, 0x40, 0x80.
        b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
        b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
        bytes[i] = uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
    }
}

bool ConvertsTo8Bits(const TSampleFormat& format)
{
    switch (format.Kind) {
    case TSampleKind::Unsigned:
        return format.Bits == 1 || format.Bits == 2 || format.Bits == 4 || format.Bits == 8 || format.Bits == 16 ||
               format.Bits == 32;
    case TSampleKind::Signed: return format.Bits == 8 || format.Bits == 16 || format.Bits == 32;
    case TSampleKind::Float: return format.Bits == 16 || format.Bits == 32 || format.Bits == 64;
    }
    return false;
}

void SamplesTo8Bits(const uint8_t* row, size_t count, const TSampleFormat& format, uint8_t* target)
{
    if (format.Bits < 8) {
        for (size_t i = 0; i < count; ++i)
            target[i] = PackedLevel(row, i, format.Bits);
        return;
    }
    // The format must be one ConvertsTo8Bits accepts; it is not checked here.
    const size_t size = format.Bits / 8;
    // Flipping the sign bit moves signed values onto the unsigned range in order.
    const uint64_t signFlip = format.Kind == TSampleKind::Signed ? uint64_t{1} << (format.Bits - 1) : 0;
    for (size_t i = 0; i < count; ++i) {
        // A signed 16-bit -1 is 0xFFFF; flipped to 0x7FFF, its high byte gives level 127.
        const uint64_t raw = LoadUnsigned(row + i * size, size, format.BigEndian);
        target[i] = format.Kind == TSampleKind::Float ? LevelOfFloat(FloatOf(raw, format.Bits))
                                                      : uint8_t((raw ^ signFlip) >> (format.Bits - 8));
    }
}
