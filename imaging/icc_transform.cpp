/*
 * Converts pixels to 8-bit sRGB through LittleCMS and recognises profiles that already are sRGB.
 * FromProfile opens the embedded profile, checks its colour space against the sample layout and
 * has TState::Build make the transform; FromLab goes to Build directly with a Lab profile. Apply
 * then only runs the finished transform. Each TState has its own context, whose error handler
 * stores the text that the exceptions quote. IsSRGBProfile works apart from this, in a context
 * that lives for one call.
 */
#include "imaging/icc_transform.h"

#include <lcms2.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "platform/exceptions.h"

namespace {

constexpr const char* SProfileDamaged = "its colour profile is damaged (%s)";
constexpr const char* SProfileForOtherSpace = "its colour profile is for %s pictures, not %s ones";
constexpr const char* SNoTransform = "its colour profile cannot be turned into a conversion to sRGB (%s)";

struct TSamplesInfo {
    cmsUInt32Number Format;
    cmsColorSpaceSignature Space;
    const char* SpaceName;
};

// Indexed by TIccSamples.
const std::array<TSamplesInfo, 9> SamplesInfo = {{
    {TYPE_GRAY_8, cmsSigGrayData, "gray"},
    {TYPE_RGB_8, cmsSigRgbData, "RGB"},
    {TYPE_RGB_16, cmsSigRgbData, "RGB"},
    {TYPE_BGR_8, cmsSigRgbData, "RGB"},
    {TYPE_BGRA_8, cmsSigRgbData, "RGB"},
    {TYPE_CMYK_8, cmsSigCmykData, "CMYK"},
    {TYPE_CMYK_8_REV, cmsSigCmykData, "CMYK"},
    {TYPE_CMYK_16, cmsSigCmykData, "CMYK"},
    {TYPE_Lab_DBL, cmsSigLabData, "Lab"},
}};

// Indexed by TIccPixels.
constexpr std::array<cmsUInt32Number, 3> PixelFormats = {TYPE_RGB_8, TYPE_BGR_8, TYPE_BGRA_8};

// A profile's colour space, as the number the file gives: damaged profiles
// give numbers that no enumerator has, which must not be held as one.
uint32_t ColourSpaceOf(cmsHPROFILE profile)
{
    return static_cast<uint32_t>(cmsGetColorSpace(profile));
}

const char* SpaceName(uint32_t space)
{
    switch (space) {
    case cmsSigGrayData: return "gray";
    case cmsSigRgbData: return "RGB";
    case cmsSigCmykData: return "CMYK";
    case cmsSigLabData: return "Lab";
    default: return "other colour space";
    }
}

// What LittleCMS said last, kept per context so that pictures converted on
// other threads keep their own.
void KeepErrorText(cmsContext context, cmsUInt32Number, const char* text)
{
    *static_cast<std::string*>(cmsGetContextUserData(context)) = text;
}

}  // namespace

// Owns the context and the transform. The context keeps the address of LastError, so a state must
// stay where it was created; moving a TIccTransform moves only the pointer to it.
struct TIccTransform::TState {
    std::string LastError;
    cmsContext Context = nullptr;
    cmsHTRANSFORM Transform = nullptr;

    TState() : Context(cmsCreateContext(nullptr, &LastError))
    {
        cmsSetLogErrorHandlerTHR(Context, KeepErrorText);
    }
    ~TState()
    {
        // Transform is still null when FromProfile or Build threw. The context goes last, since
        // the transform was created in it.
        if (Transform)
            cmsDeleteTransform(Transform);
        cmsDeleteContext(Context);
    }
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    // Takes both profiles, which the transform no longer needs once built.
    void Build(cmsHPROFILE source, cmsUInt32Number input, TIccPixels output)
    {
        cmsHPROFILE sRGB = cmsCreate_sRGBProfileTHR(Context);
        const cmsUInt32Number outputFormat = PixelFormats[static_cast<size_t>(output)];
        cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION;
        // Alpha is copied only when both layouts have an extra channel. BGRA8 to BGRA8 sets the
        // flag; RGB8 to BGRA8 does not, and the alpha bytes of the output stay unwritten.
        if (T_EXTRA(input) != 0 && T_EXTRA(outputFormat) != 0)
            flags |= cmsFLAGS_COPY_ALPHA;
        Transform = cmsCreateTransformTHR(Context, source, input, sRGB, outputFormat, INTENT_PERCEPTUAL, flags);
        cmsCloseProfile(sRGB);
        cmsCloseProfile(source);
        // Checked after both profiles are closed, so the throw leaves neither open; the caller's
        // unique pointer frees the context.
        if (!Transform)
            throw EColourProfileError(FormatMessage(SNoTransform, {LastError}));
    }
};

TIccTransform::TIccTransform(std::unique_ptr<TState> state) : FState(std::move(state)) {}
// The moves and the destructor are defined here because the unique pointer needs the complete
// TState to delete it. A moved-from transform holds no state, so Apply must not be called on it.
TIccTransform::TIccTransform(TIccTransform&&) noexcept = default;
TIccTransform& TIccTransform::operator=(TIccTransform&&) noexcept = default;
TIccTransform::~TIccTransform() = default;

TIccTransform TIccTransform::FromProfile(std::span<const uint8_t> profile, TIccSamples input, TIccPixels output)
{
    auto state = std::make_unique<TState>();
    const TSamplesInfo& samples = SamplesInfo[static_cast<size_t>(input)];
    cmsHPROFILE source = cmsOpenProfileFromMemTHR(state->Context, profile.data(),
                                                  static_cast<cmsUInt32Number>(profile.size()));
    if (!source)
        throw EColourProfileError(FormatMessage(SProfileDamaged, {state->LastError}));
    const uint32_t space = ColourSpaceOf(source);
    // A CMYK profile on RGB8 samples stops here, with a message saying that it is for CMYK
    // pictures, not RGB ones.
    if (space != static_cast<uint32_t>(samples.Space)) {
        // Build, which would otherwise close the profile, is not reached on this path. The message
        // needs only the number read above.
        cmsCloseProfile(source);
        throw EColourProfileError(FormatMessage(SProfileForOtherSpace, {SpaceName(space), samples.SpaceName}));
    }
    state->Build(source, samples.Format, output);
    return TIccTransform(std::move(state));
}

TIccTransform TIccTransform::FromLab(TIccPixels output)
{
    auto state = std::make_unique<TState>();
    // A null white point means D50 to LittleCMS.
    state->Build(cmsCreateLab4ProfileTHR(state->Context, nullptr), TYPE_Lab_DBL, output);
    return TIccTransform(std::move(state));
}

void TIccTransform::Apply(const void* input, void* output, size_t count) const
{
    // The count is in pixels, not bytes; LittleCMS derives the byte steps from the two formats
    // given to Build.
    cmsDoTransform(FState->Transform, input, output, static_cast<cmsUInt32Number>(count));
}

namespace {

bool Near(double a, double b)
{
    // The tolerance absorbs the rounding of numbers stored in profiles: 0.4360 and 0.4367 count as
    // equal, 0.436 and 0.440 do not.
    return std::fabs(a - b) < 0.002;
}

bool SameColorant(cmsHPROFILE a, cmsHPROFILE b, cmsTagSignature tag)
{
    const auto* x = static_cast<const cmsCIEXYZ*>(cmsReadTag(a, tag));
    const auto* y = static_cast<const cmsCIEXYZ*>(cmsReadTag(b, tag));
    // A tag missing from either profile reads as null and counts as a difference.
    return x && y && Near(x->X, y->X) && Near(x->Y, y->Y) && Near(x->Z, y->Z);
}

bool SameCurve(cmsHPROFILE a, cmsHPROFILE b, cmsTagSignature tag)
{
    const auto* x = static_cast<const cmsToneCurve*>(cmsReadTag(a, tag));
    const auto* y = static_cast<const cmsToneCurve*>(cmsReadTag(b, tag));
    if (!x || !y)
        return false;
    // Compares the curves by value at 17 points, 0, 1/16 and so on up to 1, so a curve stored as a
    // table can match one stored as a formula.
    for (int i = 0; i <= 16; ++i)
        if (!Near(cmsEvalToneCurveFloat(x, i / 16.0f), cmsEvalToneCurveFloat(y, i / 16.0f)))
            return false;
    return true;
}

// A matrix-shaper profile with sRGB's colorants and curves, whatever its
// name: cameras and editors embed many copies of it.
bool MatchesSRGB(cmsContext context, cmsHPROFILE profile)
{
    if (ColourSpaceOf(profile) != cmsSigRgbData || !cmsIsMatrixShaper(profile))
        return false;
    cmsHPROFILE sRGB = cmsCreate_sRGBProfileTHR(context);
    const bool same = SameColorant(profile, sRGB, cmsSigRedColorantTag) &&
                      SameColorant(profile, sRGB, cmsSigGreenColorantTag) &&
                      SameColorant(profile, sRGB, cmsSigBlueColorantTag) &&
                      SameCurve(profile, sRGB, cmsSigRedTRCTag) && SameCurve(profile, sRGB, cmsSigGreenTRCTag) &&
                      SameCurve(profile, sRGB, cmsSigBlueTRCTag);
    cmsCloseProfile(sRGB);
    return same;
}

}  // namespace

bool IsSRGBProfile(std::span<const uint8_t> profile)
{
    // The error handler writes through the context's user data, so it needs a string even though
    // the text is not used. It must outlive the context.
    std::string ignored;
    cmsContext context = cmsCreateContext(nullptr, &ignored);
    cmsSetLogErrorHandlerTHR(context, KeepErrorText);
    bool isSRGB = false;
    // A profile that cannot be opened gives false instead of an exception.
    if (cmsHPROFILE opened = cmsOpenProfileFromMemTHR(context, profile.data(),
                                                      static_cast<cmsUInt32Number>(profile.size()))) {
        isSRGB = MatchesSRGB(context, opened);
        cmsCloseProfile(opened);
    }
    cmsDeleteContext(context);
    return isSRGB;
}
