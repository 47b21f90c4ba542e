#include "imaging/nclx_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr uint16_t PrimariesBT709 = 1, PrimariesUnspecified = 2;
constexpr uint16_t TransferUnspecified = 2, TransferSRGB = 13;

struct TPrimaries {
    uint16_t Code;
    cmsCIExyYTRIPLE Colours;  // red, green, blue
    cmsCIExyY White;
};

constexpr cmsCIExyY WhiteD65{0.3127, 0.3290, 1.0};
constexpr cmsCIExyY WhiteC{0.310, 0.316, 1.0};
constexpr cmsCIExyY WhiteDCI{0.314, 0.351, 1.0};

// Chromaticities of the primaries each code stands for, with their white.
constexpr std::array<TPrimaries, 10> KnownPrimaries = {{
    {1, {{0.640, 0.330, 1}, {0.300, 0.600, 1}, {0.150, 0.060, 1}}, WhiteD65},  // BT.709, sRGB
    {4, {{0.670, 0.330, 1}, {0.210, 0.710, 1}, {0.140, 0.080, 1}}, WhiteC},    // BT.470 System M
    {5, {{0.640, 0.330, 1}, {0.290, 0.600, 1}, {0.150, 0.060, 1}}, WhiteD65},  // BT.470 System B, G
    {6, {{0.630, 0.340, 1}, {0.310, 0.595, 1}, {0.155, 0.070, 1}}, WhiteD65},  // BT.601 525 lines
    {7, {{0.630, 0.340, 1}, {0.310, 0.595, 1}, {0.155, 0.070, 1}}, WhiteD65},  // SMPTE 240M
    {8, {{0.681, 0.319, 1}, {0.243, 0.692, 1}, {0.145, 0.049, 1}}, WhiteC},    // generic film
    {9, {{0.708, 0.292, 1}, {0.170, 0.797, 1}, {0.131, 0.046, 1}}, WhiteD65},  // BT.2020, BT.2100
    {11, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, WhiteDCI}, // DCI-P3
    {12, {{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}}, WhiteD65}, // Display P3
    {22, {{0.630, 0.340, 1}, {0.295, 0.605, 1}, {0.155, 0.077, 1}}, WhiteD65}, // EBU Tech 3213
}};

// A tone curve as LittleCMS parametrises it: type 1 is a plain gamma, type
// 4 a power segment above a linear one, Y = (aX + b)^g from X = d on and
// Y = cX below.
struct TTransfer {
    uint16_t Code;
    cmsInt32Number Type;
    std::array<cmsFloat64Number, 5> Parameters;
};

constexpr std::array<cmsFloat64Number, 5> CurveBT709{1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};

constexpr std::array<TTransfer, 9> KnownTransfers = {{
    {1, 4, CurveBT709},
    {4, 1, {2.2}},
    {5, 1, {2.8}},
    {6, 4, CurveBT709},  // BT.601 uses BT.709's curve
    {7, 4, {1 / 0.45, 1 / 1.1115, 0.1115 / 1.1115, 1 / 4.0, 0.0913}},  // SMPTE 240M
    {8, 1, {1.0}},                                                     // linear
    {13, 4, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}},      // sRGB
    {14, 4, CurveBT709},  // BT.2020 at 10 bits
    {15, 4, CurveBT709},  // and at 12 bits
}};

template <class T, size_t N>
const T* Find(const std::array<T, N>& table, uint16_t code)
{
    const auto found = std::ranges::find(table, code, &T::Code);
    return found == table.end() ? nullptr : &*found;
}

struct TProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TCurveFreer {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};

std::vector<uint8_t> SavedProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return {};
    return bytes;
}

// Named by its codes, so that the profile is never taken for sRGB's own.
void Describe(cmsHPROFILE profile, uint16_t primaries, uint16_t transfer)
{
    const std::string text =
        "RGB of H.273 primaries " + std::to_string(primaries) + " and transfer " + std::to_string(transfer);
    cmsMLU* description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", text.c_str());
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
}

}  // namespace

std::vector<uint8_t> NclxProfile(uint16_t primaries, uint16_t transfer)
{
    if (primaries == PrimariesUnspecified)
        primaries = PrimariesBT709;
    if (transfer == TransferUnspecified)
        transfer = TransferSRGB;
    const TPrimaries* colours = Find(KnownPrimaries, primaries);
    const TTransfer* curve = Find(KnownTransfers, transfer);
    if (!colours || !curve || (primaries == PrimariesBT709 && transfer == TransferSRGB))
        return {};
    const std::unique_ptr<cmsToneCurve, TCurveFreer> toneCurve(
        cmsBuildParametricToneCurve(nullptr, curve->Type, curve->Parameters.data()));
    if (!toneCurve)
        return {};
    cmsToneCurve* curves[3] = {toneCurve.get(), toneCurve.get(), toneCurve.get()};
    const std::unique_ptr<void, TProfileCloser> profile(
        cmsCreateRGBProfile(&colours->White, &colours->Colours, curves));
    if (!profile)
        return {};
    Describe(profile.get(), primaries, transfer);
    return SavedProfile(profile.get());
}
