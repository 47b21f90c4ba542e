/*
 * Converts one row of samples into target pixels with the routine the colour manager chose.
 * Indexed and gray routines rescale packed fields or words to the target depth; colour routines
 * fall into three families, each a template over byte or 16-bit samples with a flag for the byte
 * order. Under a mask they move their source position only for pixels they write, so a skipped
 * pixel uses up no samples. Nothing is kept between rows and no buffer size is checked, so both
 * buffers must hold what count and mask call for.
 */
#include "imaging/color_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/channel_order.h"
#include "imaging/color_primitives.h"
#include "imaging/pixel_cursor.h"

namespace {

// --- indexed and gray ----------------------------------------------------

// Every source value rescaled to the target depth, once per row.
std::array<uint8_t, 256> DepthScale(int sourceBits, int targetBits)
{
    // Both depths must lie in 1 to 8, as the table has 256 places of one byte. Division truncates:
    // from 4 to 8 bits 5 becomes 5 * 255 / 15 = 85, and from 8 to 4 bits 200 becomes 200 * 15 /
    // 255 = 11.
    const uint32_t sourceMax = (1u << sourceBits) - 1, targetMax = (1u << targetBits) - 1;
    std::array<uint8_t, 256> scale{};
    for (uint32_t v = 0; v <= sourceMax; ++v)
        scale[v] = static_cast<uint8_t>(MulDivWord(v, targetMax, sourceMax));
    return scale;
}

// The common case of unmasked rows widened to a byte per pixel, walking the
// source byte by byte.
void UnpackToBytes(const uint8_t* in, uint8_t* target, uint32_t count, int s, const std::array<uint8_t, 256>& scale)
{
    // Fields start at the high bits. For 2-bit samples and the byte 0xE4, field 1 is shifted right
    // by 8 - 2 * 2 = 4 and masked to 2, which the scale turns into 170.
    const int fields = 8 / s;
    const uint32_t sourceMax = (1u << s) - 1;
    uint32_t x = 0;
    while (x < count) {
        const uint8_t byte = *in++;
        // The count is tested inside the byte as well, so the padding fields of the last byte are
        // not written past the row.
        for (int f = 0; f < fields && x < count; ++f, ++x)
            target[x] = scale[(byte >> (8 - s * (f + 1))) & sourceMax];
    }
}

void RowBitsToBits(const TColorManager& m, const TSourcePlanes& source, uint8_t* target, uint32_t count, uint8_t mask)
{
    const int s = m.SourceBits(), t = m.TargetBits();
    // Selection treats only 16 bits as wide, so depths of 9 to 15 can arrive here. They do not fit
    // the 256-entry byte scale, and the row is left untouched.
    if (s > 8 || t > 8)
        return;
    const auto* in = static_cast<const uint8_t*>(source[0]);
    if (s == t && mask == 0xFF) {
        // Rounded up to whole bytes: ten 1-bit pixels take (10 + 7) / 8 = 2 bytes. Padding bits
        // are copied along, and the two rows must not overlap.
        std::memcpy(target, in, (static_cast<size_t>(count) * s + 7) / 8);
        return;
    }
    const std::array<uint8_t, 256> scale = DepthScale(s, t);
    if (t == 8 && mask == 0xFF) {
        UnpackToBytes(in, target, count, s, scale);
        return;
    }
    const uint32_t sourceMax = (1u << s) - 1, targetMax = (1u << t) - 1;
    const int sourceFields = 8 / s, targetFields = 8 / t;
    // The source position is counted apart from x, because a mask makes the two differ: the
    // samples lie packed, without gaps for skipped pixels.
    size_t sourceByte = 0;
    int sourceField = 0;
    ForEachMaskedPixel(count, mask, [&](uint32_t x) {
        const uint32_t value = scale[(in[sourceByte] >> (8 - s * (sourceField + 1))) & sourceMax];
        if (++sourceField == sourceFields) {
            sourceField = 0;
            ++sourceByte;
        }
        uint8_t& out = target[x / static_cast<uint32_t>(targetFields)];
        // The first pixel of a byte takes its high bits: at 4 bits, pixel 2 goes to byte 1 with
        // shift 4 and pixel 3 to the same byte with shift 0.
        const int shift = 8 - t * (static_cast<int>(x % static_cast<uint32_t>(targetFields)) + 1);
        // Only this pixel's bits are replaced, so neighbours written by an earlier masked pass
        // survive.
        out = static_cast<uint8_t>((out & ~(targetMax << shift)) | (value << shift));
    });
}

void RowWordsToBits(const TColorManager& m, const TSourcePlanes& source, uint8_t* target, uint32_t count, uint8_t mask)
{
    if (m.SourceBits() != 16 || m.TargetBits() != 8)
        return;
    const auto* in = static_cast<const uint16_t*>(source[0]);
    const bool swap = m.SourceFlags.Contains(cvSwapBytes);
    size_t i = 0;
    ForEachMaskedPixel(count, mask, [&](uint32_t x) {
        // Swapped before scaling, which needs the numeric value. 40000 becomes index 155, and
        // MakeColourPalette takes entry 155 from source entry 155 * 257 = 39835.
        const uint16_t v = swap ? SwapBytes16(in[i]) : in[i];
        ++i;
        target[x] = static_cast<uint8_t>(MulDivWord(v, 255, 65535));
    });
}

// 16-bit targets: no reader asks for them; values are widened or copied.
void RowWordsToWords(const TColorManager& m, const TSourcePlanes& source, uint8_t* target, uint32_t count,
                     uint8_t mask)
{
    const auto* in = static_cast<const uint16_t*>(source[0]);
    // Indexed by x in words, so the target needs two bytes per pixel and 16-bit alignment.
    auto* out = reinterpret_cast<uint16_t*>(target);
    const bool swap = m.SourceFlags.Contains(cvSwapBytes);
    size_t i = 0;
    ForEachMaskedPixel(count, mask, [&](uint32_t x) {
        out[x] = swap ? SwapBytes16(in[i]) : in[i];
        ++i;
    });
}

void RowBitsToWords(const TColorManager& m, const TSourcePlanes& source, uint8_t* target, uint32_t count, uint8_t mask)
{
    const int s = m.SourceBits();
    // Above 8 bits the number of fields per byte would be 0, and the modulo below would divide by
    // zero.
    if (s > 8)
        return;
    const auto* in = static_cast<const uint8_t*>(source[0]);
    auto* out = reinterpret_cast<uint16_t*>(target);
    const uint32_t sourceMax = (1u << s) - 1;
    const int fields = 8 / s;
    size_t index = 0;
    ForEachMaskedPixel(count, mask, [&](uint32_t x) {
        const int field = static_cast<int>(index % static_cast<size_t>(fields));
        const uint32_t v = (in[index / static_cast<size_t>(fields)] >> (8 - s * (field + 1))) & sourceMax;
        ++index;
        // Spreads the source range over 16 bits: a 4-bit 5 becomes 5 * 65535 / 15 = 21845. The
        // largest product, 255 * 65535, still fits 32 bits.
        out[x] = static_cast<uint16_t>(v * 65535 / sourceMax);
    });
}

void RowGrayToGray(const TColorManager& m, const TSourcePlanes& source, uint8_t* target, uint32_t count, uint8_t mask)
{
    // Gray with alpha is stored in pairs; a step of two passes over the alpha, which is not used.
    const size_t step = m.SourceFlags.Contains(cvAlpha) ? 2 : 1;
    auto convert = [&](const auto* in, auto sample) {
        size_t i = 0;
        ForEachMaskedPixel(count, mask, [&](uint32_t x) {
            target[x] = sample(in[i]);
            i += step;
        });
    };
    // No gamma here: gray targets are indexed, and their palette carries it.
    if (m.SourceBits() == 8)
        convert(static_cast<const uint8_t*>(source[0]), TSamplePlain{});
    else if (m.SourceBits() == 16)
        WithSamplePrimitive(16, m.SourceFlags.Contains(cvSwapBytes), false, m.GammaTable(),
                            [&](auto sample) { convert(static_cast<const uint16_t*>(source[0]), sample); });
}

// --- colour -------------------------------------------------------------

template <typename TSample>
void RowRGBFamily(const TColorManager& m, const TSourcePlanes& source, uint8_t* target, uint32_t count, uint8_t mask,
                  bool reverse)
{
    const bool sourceAlpha = m.SourceFlags.Contains(cvAlpha);
    // Alpha is copied only when both sides have it. For a source without alpha, the fourth byte of
    // a target pixel is not written here.
    const bool copyAlpha = sourceAlpha && m.TargetFlags.Contains(cvAlpha);
    const bool swap = m.SourceFlags.Contains(cvSwapBytes);
    const size_t step = static_cast<size_t>(TargetStep(m));
    const TPixelCursor<TSample> cursor(source, sourceAlpha ? 4 : 3, source.Count() > 1);
    // Exchanging the first and third samples undoes itself, so one flag serves both RGB to BGR and
    // BGR to RGB.
    const size_t first = reverse ? 2 : 0, last = reverse ? 0 : 2;
    const bool planar = source.Count() > 1;
    // Whole rows of 8-bit pixels as stored only need red and blue to change
    // places, four pixels at a time.
    if (sizeof(TSample) == 1 && reverse && !planar && !sourceAlpha && step == 3 && mask == 0xFF &&
        !m.TargetFlags.Contains(cvGamma)) {
        // The conditions above rule out what this call has no argument for: it knows no mask,
        // gamma, alpha or wider pixel step, and it reads one packed row.
        ReverseTriples(static_cast<const uint8_t*>(source[0]), target, count);
        return;
    }
    WithSamplePrimitive(sizeof(TSample) * 8, swap, m.TargetFlags.Contains(cvGamma), m.GammaTable(), [&](auto colour) {
        if (!planar) {
            // Interleaved samples, the common case, walk one pointer.
            const TSample* in = static_cast<const TSample*>(source[0]);
            const size_t inStep = sourceAlpha ? 4 : 3;
            ForEachMaskedPixel(count, mask, [&](uint32_t x) {
                uint8_t* out = target + x * step;
                out[0] = colour(in[first]);
                out[1] = colour(in[1]);
                out[2] = colour(in[last]);
                in += inStep;
            });
            return;
        }
        size_t pixel = 0;
        ForEachMaskedPixel(count, mask, [&](uint32_t x) {
            uint8_t* out = target + x * step;
            out[0] = colour(cursor.Get(first, pixel));
            out[1] = colour(cursor.Get(1, pixel));
            out[2] = colour(cursor.Get(last, pixel));
            ++pixel;
        });
    });
    // Alpha is never gamma-corrected; it follows in a pass of its own.
    if (!copyAlpha)
        return;
    // Starts again at source pixel 0 under the same mask, so each alpha meets the pixel whose
    // colours were written above. 16-bit alpha is still swapped and scaled; only the gamma lookup
    // is left out.
    WithSamplePrimitive(sizeof(TSample) * 8, swap, false, m.GammaTable(), [&](auto alpha) {
        size_t pixel = 0;
        ForEachMaskedPixel(count, mask, [&](uint32_t x) { target[x * step + 3] = alpha(cursor.Get(3, pixel++)); });
    });
}

// Writes three bytes only, so CMYK and YCbCr rows leave the fourth byte of a wider target pixel as
// it was.
void WriteOrdered(uint8_t* out, uint8_t red, uint8_t green, uint8_t blue, bool bgr)
{
    out[0] = bgr ? blue : red;
    out[1] = green;
    out[2] = bgr ? red : blue;
}

template <typename TSample>
uint8_t CMYKComponent(uint32_t x, uint32_t k);

template <>
uint8_t CMYKComponent<uint8_t>(uint32_t x, uint32_t k)
{
    // Equals (255 - x) * (255 - k) / 255 up to rounding, so no ink gives 255. The unsigned
    // subtraction may wrap below zero, and adding the product brings it back: 200 and 100 give 255
    // - 300 + 78 = 33.
    return ClampToByte(static_cast<int>(255 - x - k + MulDivWord(x, k, 255)));
}

template <>
uint8_t CMYKComponent<uint16_t>(uint32_t x, uint32_t k)
{
    // The combined ink x + k - e stays within 65535, so the cast to 16 bits loses nothing. 51400
    // and 25700 give e = 20156 and a sum of 56944, which scales to 221 and inverts to 34.
    const uint32_t e = MulDivWord(x, k, 65535);
    const uint32_t f = MulDivWord(static_cast<uint16_t>(x + k - e), 255, 65535);
    return ClampToByte(255 - static_cast<int>(f));
}

template <typename TSample>
void RowCMYKFamily(const TColorManager& m, const TSourcePlanes& source, uint8_t* target, uint32_t count, uint8_t mask,
                   bool bgr)
{
    const int step = TargetStep(m);
    // Exactly four pointers mean one plane per ink; with another count the samples are taken as
    // interleaved.
    const TPixelCursor<TSample> cursor(source, 4, source.Count() == 4);
    size_t pixel = 0;
    ForEachMaskedPixel(count, mask, [&](uint32_t x) {
        const uint32_t k = cursor.Get(3, pixel);
        WriteOrdered(target + static_cast<size_t>(x) * step, CMYKComponent<TSample>(cursor.Get(0, pixel), k),
                     CMYKComponent<TSample>(cursor.Get(1, pixel), k), CMYKComponent<TSample>(cursor.Get(2, pixel), k),
                     bgr);
        ++pixel;
    });
}

template <typename TSample>
uint8_t To8Bits(TSample v)
{
    // The chroma tables have 256 entries, so 16-bit samples come down to 8 bits before a lookup.
    // The product 65535 * 255 fits 32 bits.
    if constexpr (sizeof(TSample) == 2)
        return static_cast<uint8_t>(uint32_t{v} * 255 / 65535);
    else
        return v;
}

template <typename TSample>
void RowYCbCrFamily(const TColorManager& m, const TSourcePlanes& source, uint8_t* target, uint32_t count, uint8_t mask,
                    bool bgr)
{
    const TYCbCrTables& tables = m.YCbCrTables();
    const int step = TargetStep(m);
    const TPixelCursor<TSample> cursor(source, 3, source.Count() > 1);
    size_t pixel = 0;
    // One triple is used per written pixel and the subsampling values are not consulted, so chroma
    // must already be at full resolution.
    ForEachMaskedPixel(count, mask, [&](uint32_t x) {
        const int y = To8Bits(cursor.Get(0, pixel));
        const uint8_t cb = To8Bits(cursor.Get(1, pixel)), cr = To8Bits(cursor.Get(2, pixel));
        ++pixel;
        // The sums can leave the byte range, hence the clamp. With default YCbCr tables, Y 100, Cb
        // 128 and Cr 228 give red 100 + 140 = 240, green 100 - 71 = 29 and blue 100.
        WriteOrdered(target + static_cast<size_t>(x) * step, ClampToByte(y + tables.CrToRed[cr]),
                     ClampToByte(y + tables.CbToGreen[cb] + tables.CrToGreen[cr]),
                     ClampToByte(y + tables.CbToBlue[cb]), bgr);
    });
}

enum class TColourFamily { RGB, CMYK, YCbCr };

// The colour routines: a family, and whether it writes blue first (for the
// RGB family: whether it exchanges the first and third samples).
struct TColourRoutine {
    TColourFamily Family;
    bool Reverse;
};

TColourRoutine ColourRoutineOf(TRowRoutine routine)
{
    switch (routine) {
    case TRowRoutine::RowRGBToRGB:
    case TRowRoutine::RowBGRToBGR: return {TColourFamily::RGB, false};
    case TRowRoutine::RowRGBToBGR:
    case TRowRoutine::RowBGRToRGB: return {TColourFamily::RGB, true};
    case TRowRoutine::RowCMYKToRGB: return {TColourFamily::CMYK, false};
    case TRowRoutine::RowCMYKToBGR: return {TColourFamily::CMYK, true};
    case TRowRoutine::RowYCbCrToRGB:
    case TRowRoutine::RowPhotoYCCToRGB: return {TColourFamily::YCbCr, false};
    // Takes whatever is not named above, such as the YCbCr and PhotoYCC routines that write blue
    // first. A new colour family needs cases of its own, or its rows would be computed as YCbCr.
    default: return {TColourFamily::YCbCr, true};
    }
}

template <typename TSample>
void RunColourRoutine(TColourRoutine routine, const TColorManager& m, const TSourcePlanes& source, uint8_t* target,
                      uint32_t count, uint8_t mask)
{
    switch (routine.Family) {
    case TColourFamily::RGB: RowRGBFamily<TSample>(m, source, target, count, mask, routine.Reverse); break;
    case TColourFamily::CMYK: RowCMYKFamily<TSample>(m, source, target, count, mask, routine.Reverse); break;
    case TColourFamily::YCbCr: RowYCbCrFamily<TSample>(m, source, target, count, mask, routine.Reverse); break;
    }
}

}  // namespace

void RunRowRoutine(TRowRoutine routine, const TColorManager& m, const TSourcePlanes& source, uint8_t* target,
                   uint32_t count, uint8_t mask)
{
    // None leaves the target untouched; ConvertScanline has already raised an error for it.
    // Indexed and gray routines return from here, ahead of the depth test below, because packed
    // fields come in depths the colour templates do not take.
    switch (routine) {
    case TRowRoutine::None: return;
    case TRowRoutine::RowWordsToWords: return RowWordsToWords(m, source, target, count, mask);
    case TRowRoutine::RowWordsToBits: return RowWordsToBits(m, source, target, count, mask);
    case TRowRoutine::RowBitsToWords: return RowBitsToWords(m, source, target, count, mask);
    case TRowRoutine::RowBitsToBits: return RowBitsToBits(m, source, target, count, mask);
    case TRowRoutine::RowGrayToGray: return RowGrayToGray(m, source, target, count, mask);
    default: break;
    }
    // Colour routines read bytes or 16-bit words; other depths write nothing.
    const TColourRoutine colour = ColourRoutineOf(routine);
    // The depth picks the sample type once per row, so no pixel loop has to test it.
    if (m.SourceBits() == 8)
        RunColourRoutine<uint8_t>(colour, m, source, target, count, mask);
    else if (m.SourceBits() == 16)
        RunColourRoutine<uint16_t>(colour, m, source, target, count, mask);
}
