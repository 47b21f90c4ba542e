/*
 * Picks, from the description of source and target, the routine that turns a row of samples into
 * bitmap pixels, and runs it row by row. The setters for models, depths and counts store their
 * value and mark the choice stale; the next call that needs a routine selects again. Both sides
 * are therefore described first, and the rows that follow pay nothing for it. Selection also sets
 * the alpha flags, builds the YCbCr tables and may put an ICC profile converter in place of the
 * chosen routine. Palettes and pixel formats read the same fields without triggering a selection,
 * and palettes share the gamma table with the row routines.
 */
#include "imaging/color_manager.h"

#include <cmath>

#include "imaging/color_primitives.h"
#include "imaging/color_rows.h"
#include "imaging/profile_rows.h"
#include "imaging/srgb_conversion.h"
#include "platform/conversion_notes.h"

namespace {

constexpr const char* SBadColorDepth = "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
constexpr const char* SBadSampleCount = "Sample count per pixel does not correspond to the given color scheme.";
constexpr const char* SIndexedNotIndexed =
    "Conversion between indexed and non-indexed pixel formats is not supported.";
constexpr const char* SNoConversion = "Color conversion failed. Could not find a proper method.";
constexpr const char* SBadSubsampling = "Subsampling value is invalid. Allowed are 1, 2 and 4.";
constexpr const char* SVerticalAboveHorizontal = "Vertical subsampling value must be <= horizontal subsampling value.";

// Gray with alpha belongs to the indexed group as a source but not as a target: RowGrayToGray
// steps over the alpha sample and writes one level per pixel.
bool IsIndexedGroupSource(TColorModel m) { return m == clrIndexed || m == clrGray || m == clrGrayAlpha; }
bool IsIndexedGroupTarget(TColorModel m) { return m == clrIndexed || m == clrGray; }
bool HasAlpha(TColorModel m) { return m == clrGrayAlpha || m == clrRGBA || m == clrBGRA; }
bool IsRGBOrder(TColorModel m) { return m == clrRGB || m == clrRGBA; }
bool IsBGROrder(TColorModel m) { return m == clrBGR || m == clrBGRA; }

void SetFlag(TConvertFlags& flags, TConvertFlag flag, bool on)
{
    on ? flags.Include(flag) : flags.Exclude(flag);
}

// Rounds to the nearest integer, ties to even, in extended precision.
int32_t RoundEven(long double value)
{
    // Follows the current floating-point rounding mode, which is ties to even by default: 2.5
    // becomes 2 and 3.5 becomes 4.
    return static_cast<int32_t>(std::nearbyintl(value));
}

template <typename T>
bool Store(T& field, T value, bool& needsSelect)
{
    // An unchanged value leaves the flag alone, so a reader may repeat its settings without
    // causing a new selection. The flag is only raised here; SelectConversion lowers it.
    if (field == value)
        return false;
    field = value;
    needsSelect = true;
    return true;
}

void CheckBits(uint8_t bits)
{
    if (bits == 0 || bits > 16)
        throw EColorConversionError(SBadColorDepth);
}

void CheckCount(uint8_t count)
{
    if (count == 0 || count > 4)
        throw EColorConversionError(SBadSampleCount);
}

// Routine for a colour source by the target's byte order.
TRowRoutine ByTargetOrder(TColorModel target, TRowRoutine toRGB, TRowRoutine toBGR)
{
    if (IsRGBOrder(target))
        return toRGB;
    if (IsBGROrder(target))
        return toBGR;
    // A target with neither byte order gets no routine, which ConvertScanline later reports as an
    // error.
    return TRowRoutine::None;
}

}  // namespace

TSourcePlanes::TSourcePlanes(std::initializer_list<const void*> planes)
{
    // Pointers beyond the fifth are dropped, and places not filled stay null.
    for (const void* plane : planes)
        if (FCount < FPlanes.size())
            FPlanes[FCount++] = plane;
}

TColorManager::TColorManager()
{
    SetGammaValues(1.0f, 2.2f);
}

// Defined here and not in the header, which only forward-declares TProfileRows: unique_ptr needs
// the complete type to delete it.
TColorManager::TColorManager(TColorManager&&) noexcept = default;
TColorManager& TColorManager::operator=(TColorManager&&) noexcept = default;
TColorManager::~TColorManager() = default;

void TColorManager::SetSourceProfile(std::vector<uint8_t> profile)
{
    // Profiles are not compared, so each call asks for a new selection, even for equal bytes.
    FSourceProfile = std::move(profile);
    FNeedsSelect = true;
}

void TColorManager::SetSourceSampleBits(uint8_t bits)
{
    CheckBits(bits);
    Store(FSourceBits, bits, FNeedsSelect);
}

void TColorManager::SetTargetSampleBits(uint8_t bits)
{
    CheckBits(bits);
    Store(FTargetBits, bits, FNeedsSelect);
}

void TColorManager::SetSourceSampleCount(uint8_t count)
{
    CheckCount(count);
    Store(FSourceSamples, count, FNeedsSelect);
}

void TColorManager::SetTargetSampleCount(uint8_t count)
{
    CheckCount(count);
    Store(FTargetSamples, count, FNeedsSelect);
}

void TColorManager::SetSourceModel(TColorModel model)
{
    Store(FSourceModel, model, FNeedsSelect);
}

void TColorManager::SetTargetModel(TColorModel model)
{
    Store(FTargetModel, model, FNeedsSelect);
}

std::span<const uint8_t> TColorManager::UnusedSourceProfile()
{
    if (FSourceProfile.empty())
        return {};
    try {
        // Selection has to run first: it decides whether the rows use the profile, and it empties
        // FSourceProfile when the profile is unusable.
        RowRoutine();
    } catch (const EColorConversionError&) {
        return {};  // the reader raised the same while loading
    }
    if (FProfileRows)
        return {};
    // The span looks into the member, so it holds only until the profile is replaced or dropped.
    return FSourceProfile;
}

TRowRoutine TColorManager::RowRoutine()
{
    if (FNeedsSelect)
        SelectConversion();
    return FRowRoutine;
}

void TColorManager::ConvertScanline(const TSourcePlanes& source, void* target, uint32_t count, uint8_t mask)
{
    // Asking through RowRoutine instead of reading the field runs a pending selection, so
    // FProfileRows and FRowRoutine below match the current settings.
    if (RowRoutine() == TRowRoutine::None)
        throw EColorConversionError(SNoConversion);
    if (FProfileRows)
        return FProfileRows->Convert(*this, source, static_cast<uint8_t*>(target), count, mask);
    RunRowRoutine(FRowRoutine, *this, source, static_cast<uint8_t*>(target), count, mask);
}

void TColorManager::SelectConversion()
{
    // Cleared first, so that a selection that throws leaves no earlier routine behind.
    // FNeedsSelect stays set in that case, and the next call tries again.
    FRowRoutine = TRowRoutine::None;
    if (IsIndexedGroupSource(FSourceModel) != IsIndexedGroupTarget(FTargetModel))
        throw EColorConversionError(SIndexedNotIndexed);
    // The alpha flags follow from the models, so whatever a reader wrote into cvAlpha is
    // overwritten here; the other flags are kept.
    SetFlag(SourceFlags, cvAlpha, HasAlpha(FSourceModel));
    SetFlag(TargetFlags, cvAlpha, HasAlpha(FTargetModel));

    const bool source16 = FSourceBits == 16;
    const bool target16 = FTargetBits == 16;
    switch (FSourceModel) {
    case clrIndexed:
        FRowRoutine = source16 ? (target16 ? TRowRoutine::RowWordsToWords : TRowRoutine::RowWordsToBits)
                               : (target16 ? TRowRoutine::RowBitsToWords : TRowRoutine::RowBitsToBits);
        break;
    case clrGray:
        // With no 16-bit side, gray samples are packed fields just like indices. Otherwise both
        // sides need at least 8 bits: 16 to 8 takes RowGrayToGray, while 16 to 4 finds no routine.
        if (!source16 && !target16)
            FRowRoutine = TRowRoutine::RowBitsToBits;
        else if (FSourceBits >= 8 && FTargetBits >= 8)
            FRowRoutine = TRowRoutine::RowGrayToGray;
        break;
    case clrGrayAlpha:
        if ((FSourceBits == 8 || source16) && (FTargetBits == 8 || target16))
            FRowRoutine = TRowRoutine::RowGrayToGray;
        break;
    case clrRGB:
    case clrRGBA:
        FRowRoutine = ByTargetOrder(FTargetModel, TRowRoutine::RowRGBToRGB, TRowRoutine::RowRGBToBGR);
        break;
    case clrBGR:
    case clrBGRA:
        FRowRoutine = ByTargetOrder(FTargetModel, TRowRoutine::RowBGRToRGB, TRowRoutine::RowBGRToBGR);
        break;
    case clrCMYK:
        FRowRoutine = ByTargetOrder(FTargetModel, TRowRoutine::RowCMYKToRGB, TRowRoutine::RowCMYKToBGR);
        break;
    case clrCIELab:
        FRowRoutine = ByTargetOrder(FTargetModel, TRowRoutine::RowLabToRGB, TRowRoutine::RowLabToBGR);
        break;
    case clrYCbCr:
        // The tables depend on the source model as well as on the luma coefficients, so each
        // selection of such a source rebuilds them.
        BuildYCbCrTables();
        FRowRoutine = ByTargetOrder(FTargetModel, TRowRoutine::RowYCbCrToRGB, TRowRoutine::RowYCbCrToBGR);
        break;
    case clrPhotoYCC:
        BuildYCbCrTables();
        FRowRoutine = ByTargetOrder(FTargetModel, TRowRoutine::RowPhotoYCCToRGB, TRowRoutine::RowPhotoYCCToBGR);
        break;
    default: break;
    }
    // Comes after the routine is known, since no profile converter is made without one.
    SelectProfileRows();
    // Noted during selection, so it is reported per selection and not for each row.
    if (FRowRoutine != TRowRoutine::None && FSourceBits == 16 && FTargetBits == 8)
        NoteConversion(SSamplesReducedTo8);
    FNeedsSelect = false;
}

// A profile that cannot be used is dropped, so that it warns once.
void TColorManager::SelectProfileRows()
{
    // The earlier converter goes first, since it may belong to settings that have changed.
    FProfileRows.reset();
    if (FRowRoutine == TRowRoutine::None)
        return;
    try {
        FProfileRows = TProfileRows::For(*this, FSourceProfile);
    } catch (const EColourProfileError& error) {
        WarnProfileIgnored(error);
        FSourceProfile.clear();
        // Asked again with an empty profile, because a source such as Lab goes through LittleCMS
        // even without one. An error from this second call is not caught here.
        FProfileRows = TProfileRows::For(*this, FSourceProfile);
    }
}

TPixelFormat TColorManager::PixelFormatFor(int side) const
{
    const int samples = side == 0 ? FSourceSamples : FTargetSamples;
    const int bits = side == 0 ? FSourceBits : FTargetBits;
    // Works from sample count and depth alone, not from the colour model. One 2-bit sample gives
    // pf4bit, one 6-bit sample gives pfCustom, and three 16-bit samples still give pf24bit.
    switch (samples) {
    case 1:
        if (bits == 1)
            return pf1bit;
        if (bits >= 2 && bits <= 4)
            return pf4bit;
        if (bits >= 8 && bits <= 16)
            return pf8bit;
        return pfCustom;
    case 3: return bits >= 1 && bits <= 5 ? pf15bit : pf24bit;
    case 4: return bits >= 8 ? pf32bit : pfCustom;
    default: return pfCustom;
    }
}

namespace {

// One component of a palette entry, as stored in the layout.
class TPaletteComponents {
public:
    TPaletteComponents(const TSourcePlanes& data, int layout, bool reversed)
        : FData(data), FLayout(layout), FReversed(reversed)
    {
    }
    bool IsWide() const { return FLayout >= 6; }
    // Component 0 is red, 1 green, 2 blue.
    uint32_t Get(size_t entry, int component) const
    {
        switch (FLayout) {
        case 0:
        case 1: {
            const size_t size = FLayout == 0 ? 3 : 4;
            // Reversal matters only for interleaved entries. Red of entry 3, reversed, at four
            // bytes per entry is byte 3 * 4 + 2 = 14.
            const int index = FReversed ? 2 - component : component;
            return static_cast<const uint8_t*>(FData[0])[entry * size + static_cast<size_t>(index)];
        }
        case 2:
        case 3: return static_cast<const uint8_t*>(FData[static_cast<size_t>(component)])[entry];
        default: return static_cast<const uint16_t*>(FData[static_cast<size_t>(component)])[entry];
        }
    }
    // Must succeed before Get is used, which checks neither layout nor pointers. The length of the
    // arrays cannot be tested here, so the caller's entry count has to fit them.
    bool Valid() const
    {
        const size_t pointers = FLayout <= 1 ? 1 : 3;
        if (FData.Count() < pointers || (FLayout > 3 && FLayout < 6) || FLayout > 7 || FLayout < 0)
            return false;
        for (size_t i = 0; i < pointers; ++i)
            if (FData[i] == nullptr)
                return false;
        return true;
    }

private:
    // A reference, so the planes must outlive this object.
    const TSourcePlanes& FData;
    int FLayout;
    bool FReversed;
};

}  // namespace

TPalette TColorManager::MakeColourPalette(const TSourcePlanes& data, int layout, uint32_t count, bool reversed) const
{
    const TPaletteComponents components(data, layout, reversed);
    if (!components.Valid())
        throw EColorConversionError(SNoConversion);
    // A 16-bit indexed source may refer to up to 65536 entries; all given
    // entries are kept until the re-indexing below picks the used ones.
    const size_t limit = FSourceBits == 16 ? 65536 : MaxPaletteEntries;
    std::vector<TPaletteEntry> entries(std::min<size_t>(count, limit));
    // Byte swapping applies to 16-bit components only. Gamma goes into the entries here, so the
    // indexed row routines apply none to the indices.
    WithSamplePrimitive(components.IsWide() ? 16 : 8, SourceFlags.Contains(cvSwapBytes), TargetFlags.Contains(cvGamma),
                        FGammaTable, [&](auto sample) {
                            for (size_t i = 0; i < entries.size(); ++i)
                                entries[i] = {sample(components.Get(i, 0)), sample(components.Get(i, 1)),
                                              sample(components.Get(i, 2)), 0};
                        });

    // When the depths differ, a target index takes the source entry it stands for, undoing the
    // scaling of the row routine. From 4 to 8 bits, index 5 is written as 85, and entry 85 is
    // filled from 85 * 15 / 255 = 5.
    if (FTargetBits <= 8 && FTargetBits != FSourceBits) {
        const uint64_t sourceMax = (uint64_t{1} << FSourceBits) - 1;
        const uint64_t targetMax = (uint64_t{1} << FTargetBits) - 1;
        TPalette adapted(targetMax + 1);
        for (uint64_t k = 0; k <= targetMax; ++k) {
            const uint64_t from = k * sourceMax / targetMax;
            // Entries beyond those given are black.
            adapted[k] = from < entries.size() ? entries[from] : TPaletteEntry{};
        }
        return adapted;
    }
    // At equal depth the indices pass through unscaled, so entries keep their places and only the
    // surplus is cut.
    entries.resize(std::min(entries.size(), MaxPaletteEntries));
    return entries;
}

TPalette TColorManager::MakeGrayPalette(bool minIsWhite) const
{
    // The depth is that of a whole target pixel, capped at 8 bits. At 4 bits there are 16 entries
    // with a step of 255 / 15 = 17, so index 2 becomes 34, or (15 - 2) * 17 = 221 when the minimum
    // is white.
    const int bits = std::min(FTargetBits * FTargetSamples, 8);
    const int entries = 1 << bits;
    const int step = 255 / (entries - 1);
    TPalette palette(static_cast<size_t>(entries));
    for (int k = 0; k < entries; ++k) {
        int level = (minIsWhite ? entries - 1 - k : k) * step;
        if (TargetFlags.Contains(cvGamma))
            level = FGammaTable[static_cast<size_t>(level)];
        const auto gray = static_cast<uint8_t>(level);
        palette[static_cast<size_t>(k)] = {gray, gray, gray, 0};
    }
    return palette;
}

void TColorManager::SetGammaValues(float imageGamma, float screenGamma)
{
    // Zero, negative and NaN values all fail the comparison and fall back to the defaults.
    FImageGamma = imageGamma > 0 ? imageGamma : 1.0f;
    FScreenGamma = screenGamma > 0 ? screenGamma : 2.2f;
    // With 1.0 and 2.2 the exponent is about 0.4545, so level 128 becomes 186, while 0 and 255
    // stay as they are.
    const float exponent = 1.0f / (FImageGamma * FScreenGamma);
    // The table maps 8-bit levels to 8-bit levels at every depth: palettes
    // look up the 8-bit level of each entry, and samples reach it as 8 bits.
    for (int i = 0; i <= 255; ++i)
        FGammaTable[static_cast<size_t>(i)] = static_cast<uint8_t>(
            RoundEven(std::pow(static_cast<long double>(i) / 255, static_cast<long double>(exponent)) * 255));
}

void TColorManager::SetYCbCrValues(std::initializer_list<float> coefficients, uint8_t horizontal, uint8_t vertical)
{
    // Both checks come before the first assignment, so a refused call changes nothing.
    auto allowed = [](uint8_t v) { return v == 1 || v == 2 || v == 4; };
    if (!allowed(horizontal) || !allowed(vertical))
        throw EColorConversionError(SBadSubsampling);
    if (horizontal < vertical)
        throw EColorConversionError(SVerticalAboveHorizontal);
    float* lumas[] = {&FLumaRed, &FLumaGreen, &FLumaBlue};
    size_t i = 0;
    // Fewer than three coefficients leave the remaining ones as they were; further ones are
    // ignored. They reach the tables at the next selection, so this call belongs before the first
    // row.
    for (float coefficient : coefficients)
        if (i < 3)
            *lumas[i++] = coefficient;
    FHorzSubsampling = horizontal;
    FVertSubsampling = vertical;
}

void TColorManager::BuildYCbCrTables()
{
    const float r = FLumaRed, g = FLumaGreen, b = FLumaBlue;
    // With the default coefficients the factors are about 1.402 for red, 0.714 and 0.344 for
    // green, and 1.772 for blue. A Cr of 228 lies 100 above its centre, so it adds 140 to red and
    // -71 to green.
    const float a = 2 - 2 * r;
    const float bb = r * a / g;
    const float c = 2 - 2 * b;
    const float d = b * c / g;
    const bool photo = FSourceModel == clrPhotoYCC;
    for (int i = 0; i < 256; ++i) {
        // PhotoYCC has its neutral chroma at 137 and 156 instead of 128. With that settled in the
        // tables, both models share one row routine.
        const long double red = photo ? i - 137 : i - 128;
        const long double blue = photo ? i - 156 : i - 128;
        FYCbCr.CrToRed[static_cast<size_t>(i)] = RoundEven(red * a);
        FYCbCr.CbToBlue[static_cast<size_t>(i)] = RoundEven(blue * c);
        // Stored negated, so that the row routine only has to add.
        FYCbCr.CrToGreen[static_cast<size_t>(i)] = -RoundEven(red * bb);
        FYCbCr.CbToGreen[static_cast<size_t>(i)] = -RoundEven(blue * d);
    }
}
