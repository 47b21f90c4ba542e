/*
 * Turns the characters and bytes of a portable map into numbers and finished bitmap rows. Header
 * numbers and text samples both go through ReadNumber, while plain bitmaps are read digit by
 * digit. TPPMRowReader picks the path by kind, and all its reads advance the one shared reader, so
 * rows must be read in file order and only after the header.
 */
#include "readers/ppm_text.h"

#include <algorithm>
#include <string>

#include "imaging/buffered_reader.h"
#include "imaging/channel_order.h"
#include "platform/exceptions.h"

namespace {

constexpr const char* SNotAnInteger = "'%s' is not a valid integer value";

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

void SkipComment(TBufferedReader& reader)
{
    uint8_t byte = 0;
    // The line end is only peeked at and stays unread; callers that need it gone consume it
    // themselves.
    while (reader.PeekByte(byte) && byte != '\n' && byte != '\r')
        reader.NextByte();
}

// A comment right after a number ends it, as netpbm reads it: the comment and
// its line end stand for the one separator.
void SkipCommentAndItsLineEnd(TBufferedReader& reader)
{
    SkipComment(reader);
    uint8_t byte = 0;
    if (reader.PeekByte(byte))
        reader.NextByte();
}

// Stopping at the largest value keeps an overflowing product from wrapping to a small one that
// would pass a size check.
uint64_t SaturatingProduct(std::initializer_list<uint64_t> factors)
{
    uint64_t product = 1;
    for (uint64_t factor : factors)
        if (__builtin_mul_overflow(product, factor, &product))
            return UINT64_MAX;
    return product;
}

}  // namespace

int ReadMagicDigit(TBufferedReader& reader)
{
    const uint8_t digit = reader.NextByte();
    if (!IsDigit(digit))
        throw EConvertError(FormatMessage(SNotAnInteger, {std::string(1, static_cast<char>(digit))}));
    return digit - '0';
}

uint32_t ReadNumber(TBufferedReader& reader)
{
    uint8_t byte = reader.NextByte();
    while (!IsDigit(byte)) {
        if (byte == '#')
            SkipComment(reader);
        byte = reader.NextByte();
    }
    uint64_t value = 0;
    for (;;) {
        // Clamping at every digit keeps the 64-bit sum from overflowing however many digits
        // follow: 4294967295 * 10 + 9 still fits.
        value = std::min<uint64_t>(value * 10 + (byte - '0'), UINT32_MAX);
        // The last number of a text file may end with the file itself.
        if (!reader.PeekByte(byte))
            break;
        reader.NextByte();
        // Byte still holds "#" after the skip, so the digit test below ends the loop. "12#note", a
        // line feed and "34" give 12, and the next call starts at the 3.
        if (byte == '#')
            SkipCommentAndItsLineEnd(reader);
        if (!IsDigit(byte))
            break;
    }
    return static_cast<uint32_t>(value);
}

uint64_t MinimumPixelBytes(int kind, uint32_t width, uint32_t height, uint32_t maxValue)
{
    const uint64_t samples = (kind == 3 || kind == 6) ? 3 : 1;
    switch (kind) {
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes.
    case 4: return SaturatingProduct({(uint64_t{width} + 7) / 8, height});
    case 5:
    case 6: return SaturatingProduct({width, height, samples, maxValue > 255 ? 2u : 1u});
    default: return SaturatingProduct({width, height, samples});  // at least one character each
    }
}

TPPMRowReader::TPPMRowReader(TBufferedReader& reader, int kind, uint32_t width, uint32_t maxValue)
    : FReader(reader), FKind(kind), FWidth(width), FMaxValue(maxValue), FSamples(kind == 3 || kind == 6 ? 3 : 1)
{
    // Bitmap kinds need neither table nor buffer, as their paths in ReadRow use neither.
    if (kind == 1 || kind == 4)
        return;
    FScale.resize(static_cast<size_t>(maxValue) + 1);
    // Adding half of MaxValue rounds to the nearest level: with a MaxValue of 31, 16 gives (4080 +
    // 15) / 31 = 132. MaxValue must not be 0.
    for (uint32_t v = 0; v <= maxValue; ++v)
        FScale[v] = static_cast<uint8_t>((uint64_t{v} * 255 + maxValue / 2) / maxValue);
    if (kind >= 5)
        FBuffer.resize(static_cast<size_t>(width) * FSamples * (maxValue > 255 ? 2 : 1));
}

uint8_t TPPMRowReader::Scaled(uint32_t value) const
{
    // The clamp also keeps the index inside the table, which ends at MaxValue.
    return FScale[std::min(value, FMaxValue)];
}

void TPPMRowReader::ReadRow(uint8_t* row)
{
    switch (FKind) {
    case 1: ReadTextBits(row); break;
    case 2:
    case 3: ReadTextSamples(row); break;
    case 4: FReader.ReadBlock(row, (static_cast<size_t>(FWidth) + 7) / 8); break;
    default: ReadBinarySamples(row); break;
    }
}

// Plain bitmaps may write their pixels without separators: each "0" or "1"
// is one pixel.
uint8_t TPPMRowReader::ReadBit()
{
    for (;;) {
        const uint8_t byte = FReader.NextByte();
        if (byte == '0' || byte == '1')
            return byte - '0';
        if (byte == '#')
            SkipComment(FReader);
    }
}

void TPPMRowReader::ReadTextBits(uint8_t* row)
{
    // Bits are only ever set below, so the row must start at zero; padding bits after the last
    // pixel stay 0 too.
    std::fill(row, row + (FWidth + 7) / 8, uint8_t{0});
    for (uint32_t x = 0; x < FWidth; ++x)
        if (ReadBit())
            row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
}

void TPPMRowReader::ReadTextSamples(uint8_t* row)
{
    uint8_t samples[3];
    for (uint32_t x = 0; x < FWidth; ++x) {
        for (int s = 0; s < FSamples; ++s)
            samples[s] = Scaled(ReadNumber(FReader));
        StoreSamples(samples, row + static_cast<size_t>(x) * FSamples);
    }
}

void TPPMRowReader::ReadBinarySamples(uint8_t* row)
{
    FReader.ReadBlock(FBuffer.data(), FBuffer.size());
    const size_t count = static_cast<size_t>(FWidth) * FSamples;
    // Bytes up to 255 are the levels themselves: the row only needs its
    // samples put in the bitmap's order.
    if (FMaxValue != 255)
        for (size_t i = 0; i < count; ++i) {
            // Samples above 255 take two bytes, most significant first.
            const uint32_t value = FMaxValue > 255 ? (FBuffer[2 * i] << 8) | FBuffer[2 * i + 1] : FBuffer[i];
            // Scaling in place works because entry i is written only after its source bytes, at i
            // or at 2 * i and beyond, were read.
            FBuffer[i] = Scaled(value);
        }
    if (FSamples == 1) {
        std::copy_n(FBuffer.data(), count, row);
        return;
    }
    ReverseTriples(FBuffer.data(), row, FWidth);
}

// Gray as it is; colour from red-green-blue to the bitmap's blue-green-red.
void TPPMRowReader::StoreSamples(const uint8_t* samples, uint8_t* pixel) const
{
    if (FSamples == 1) {
        pixel[0] = samples[0];
        return;
    }
    pixel[0] = samples[2];
    pixel[1] = samples[1];
    pixel[2] = samples[0];
}
