/*
 * Converts rows of decoded samples to 8-bit sRGB through a LittleCMS transform. For looks at the
 * manager's source and target and at the profile, and answers null when these rows take no
 * transform. Convert then handles one row per call: it gathers the source pixels side by side,
 * applies the transform, spreads the results under the mask and writes alpha last. The scratch
 * buffers hold only the masked pixels, so gathering, transform and spreading all depend on the
 * count from MaskedCount.
 */
#include "imaging/profile_rows.h"

#include <bit>
#include <cstring>
#include <optional>
#include <utility>

#include "imaging/color_primitives.h"
#include "imaging/pixel_cursor.h"
#include "imaging/srgb_conversion.h"
#include "platform/conversion_notes.h"

namespace {

bool IsRGBFamily(TColorModel model)
{
    return model == clrRGB || model == clrRGBA || model == clrBGR || model == clrBGRA;
}

bool HasBlueFirst(TColorModel model)
{
    return model == clrBGR || model == clrBGRA;
}

// The transform's input for the manager's source, if LittleCMS takes it.
std::optional<TIccSamples> SamplesFor(const TColorManager& m)
{
    const uint8_t bits = m.SourceBits();
    // Convert reads samples either as bytes or as 16-bit words, so no other depth gets a
    // transform.
    if (bits != 8 && bits != 16)
        return std::nullopt;
    switch (m.SourceModel()) {
    // Alpha does not change the input layout, because GatherLevels steps over it and passes on the
    // colours alone.
    case clrRGB:
    case clrRGBA: return bits == 8 ? TIccSamples::RGB8 : TIccSamples::RGB16;
    case clrCMYK: return bits == 8 ? TIccSamples::CMYK8 : TIccSamples::CMYK16;
    case clrCIELab: return TIccSamples::LabDouble;
    default: return std::nullopt;
    }
}

// Convert sizes FInput with this, so each value must equal what Gather writes for one pixel,
// whatever the file stores: 8-bit Lab still takes three doubles.
size_t BytesPerPixel(TIccSamples samples)
{
    switch (samples) {
    case TIccSamples::RGB8: return 3;
    case TIccSamples::RGB16: return 6;
    case TIccSamples::CMYK8: return 4;
    case TIccSamples::CMYK16: return 8;
    default: return 3 * sizeof(double);
    }
}

// Set mask bits over a row: whole groups of eight count the full mask, the remainder only its
// leading bits. For 11 pixels and mask 0xF0, the one group gives 4; 0xFF00 >> 3 leaves 0xE0 in the
// low byte, which adds 3, so 7 pixels.
uint32_t MaskedCount(uint32_t count, uint8_t mask)
{
    const uint32_t whole = count / 8, rest = count % 8;
    const uint8_t restMask = rest == 0 ? 0 : static_cast<uint8_t>(mask & (0xFF00 >> rest));
    return whole * static_cast<uint32_t>(std::popcount(mask)) + static_cast<uint32_t>(std::popcount(restMask));
}

// Byte order matters to 16-bit samples only; for bytes the swap flag is ignored.
template <typename TSample>
uint32_t Sample(const TPixelCursor<TSample>& cursor, size_t s, size_t pixel, bool swap)
{
    const TSample v = cursor.Get(s, pixel);
    if constexpr (sizeof(TSample) == 2)
        return swap ? SwapBytes16(v) : v;
    return v;
}

// Colour samples (RGB or CMYK) at their own depth, interleaved.
template <typename TSample>
void GatherLevels(const TColorManager& m, const TSourcePlanes& source, int colours, uint8_t* into, size_t pixels)
{
    const bool swap = m.SourceFlags.Contains(cvSwapBytes);
    // An interleaved alpha sample widens the distance between pixels though it is not copied: RGB
    // with alpha steps by 4 and writes 3.
    const int stored = m.SourceFlags.Contains(cvAlpha) ? colours + 1 : colours;
    const TPixelCursor<TSample> cursor(source, stored, source.Count() > 1);
    auto* out = reinterpret_cast<TSample*>(into);
    for (size_t p = 0; p < pixels; ++p)
        for (int c = 0; c < colours; ++c)
            *out++ = static_cast<TSample>(Sample(cursor, static_cast<size_t>(c), p, swap));
}

// L* from 0 to 100, a* and b* around 0. Lightness stored as a byte (or
// word) spans the whole range; chroma is signed unless biased by half.
template <typename TSample>
void GatherLab(const TColorManager& m, const TSourcePlanes& source, uint8_t* into, size_t pixels)
{
    constexpr double full = sizeof(TSample) == 2 ? 65535.0 : 255.0;
    // Words carry chroma in 1/256 units. Biased, 0x8000 gives 128 - 128 = 0; signed, 0xFF00 is
    // -256 and gives -1.
    constexpr double perUnit = sizeof(TSample) == 2 ? 256.0 : 1.0;
    const bool swap = m.SourceFlags.Contains(cvSwapBytes);
    const bool lightnessScaled = m.SourceFlags.Contains(cvLabLightnessByte);
    const bool chromaBias = m.SourceFlags.Contains(cvLabChromaBias);
    const TPixelCursor<TSample> cursor(source, 3, source.Count() > 1);
    auto chroma = [&](uint32_t v) {
        if (chromaBias)
            return v / perUnit - 128.0;
        // The cast back to the signed type of the sample's own width restores the sign that was
        // lost when Sample widened it to 32 unsigned bits.
        if constexpr (sizeof(TSample) == 2)
            return static_cast<int16_t>(v) / perUnit;
        return static_cast<double>(static_cast<int8_t>(v));
    };
    auto* out = reinterpret_cast<double*>(into);
    for (size_t p = 0; p < pixels; ++p) {
        const uint32_t l = Sample(cursor, 0, p, swap);
        *out++ = lightnessScaled ? l * 100.0 / full : l;
        *out++ = chroma(Sample(cursor, 1, p, swap));
        *out++ = chroma(Sample(cursor, 2, p, swap));
    }
}

// TSample is how the file stores a sample, while samples is the layout the transform expects; they
// differ for Lab, which is widened to double.
template <typename TSample>
void Gather(const TColorManager& m, TIccSamples samples, const TSourcePlanes& source, uint8_t* into, size_t pixels)
{
    if (samples == TIccSamples::LabDouble)
        GatherLab<TSample>(m, source, into, pixels);
    else
        GatherLevels<TSample>(m, source, m.SourceModel() == clrCMYK ? 4 : 3, into, pixels);
}

// The source's alpha, eight bits, into every fourth target byte.
template <typename TSample>
void CopyAlpha(const TColorManager& m, const TSourcePlanes& source, uint8_t* target, uint32_t count, uint8_t mask)
{
    const TPixelCursor<TSample> cursor(source, 4, source.Count() > 1);
    WithSamplePrimitive(sizeof(TSample) * 8, m.SourceFlags.Contains(cvSwapBytes), false, m.GammaTable(),
                        [&](auto alpha) {
                            // Source pixels lie packed, one for each set mask bit, so they have
                            // their own counter, while x is the position in the target row.
                            size_t pixel = 0;
                            ForEachMaskedPixel(count, mask,
                                               [&](uint32_t x) { target[x * 4 + 3] = alpha(cursor.Get(3, pixel++)); });
                        });
}

}  // namespace

std::unique_ptr<TProfileRows> TProfileRows::For(const TColorManager& m, std::span<const uint8_t> profile)
{
    const std::optional<TIccSamples> samples = SamplesFor(m);
    if (!samples || m.TargetBits() != 8 || !IsRGBFamily(m.TargetModel()))
        return nullptr;
    const TIccPixels pixels = HasBlueFirst(m.TargetModel()) ? TIccPixels::BGR8 : TIccPixels::RGB8;
    // Lab is decided before the profile is looked at: it needs a transform even without one, and a
    // profile given with it is not used.
    if (*samples == TIccSamples::LabDouble)
        return std::unique_ptr<TProfileRows>(new TProfileRows(TIccTransform::FromLab(pixels), *samples));
    // Samples without a profile, or already in sRGB, need no transform.
    if (profile.empty() || IsSRGBProfile(profile))
        return nullptr;
    TIccTransform transform = TIccTransform::FromProfile(profile, *samples, pixels);
    // Noted only once the transform exists, so a profile that raises leaves no note of a
    // conversion.
    NoteConversion(SProfileConverted);
    return std::unique_ptr<TProfileRows>(new TProfileRows(std::move(transform), *samples));
}

TProfileRows::TProfileRows(TIccTransform transform, TIccSamples samples)
    : FTransform(std::move(transform)), FSamples(samples)
{
}

void TProfileRows::Convert(const TColorManager& m, const TSourcePlanes& source, uint8_t* target, uint32_t count,
                           uint8_t mask)
{
    const size_t pixels = MaskedCount(count, mask);
    // Both buffers are resized on every call because the masked count can change from row to row.
    FInput.resize(pixels * BytesPerPixel(FSamples));
    FOutput.resize(pixels * 3);
    if (m.SourceBits() == 16)
        Gather<uint16_t>(m, FSamples, source, FInput.data(), pixels);
    else
        Gather<uint8_t>(m, FSamples, source, FInput.data(), pixels);
    FTransform.Apply(FInput.data(), FOutput.data(), pixels);

    // The transform writes three bytes per pixel, but the target may have four. Copying exactly
    // three leaves the fourth byte alone, and converted advances only for pixels that the mask
    // selects.
    const size_t step = static_cast<size_t>(TargetStep(m));
    const uint8_t* converted = FOutput.data();
    ForEachMaskedPixel(count, mask, [&](uint32_t x) {
        std::memcpy(target + x * step, converted, 3);
        converted += 3;
    });
    // Alpha bypasses the transform and is copied only when the source has it and the target has
    // room for it; otherwise the target's fourth byte, if there is one, stays as it was.
    if (!m.SourceFlags.Contains(cvAlpha) || !m.TargetFlags.Contains(cvAlpha))
        return;
    if (m.SourceBits() == 16)
        CopyAlpha<uint16_t>(m, source, target, count, mask);
    else
        CopyAlpha<uint8_t>(m, source, target, count, mask);
}
