#pragma once
// Turns one row of decoded samples, in whatever colour model, depth and
// layout a file uses, into one row of bitmap pixels (blue-green-red bytes or
// packed palette indices). Readers describe source and target, ask for the
// pixel format and palettes, then convert row by row.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "imaging/image_properties.h"
#include "platform/exceptions.h"
#include "platform/flag_set.h"
#include "platform/pixel_formats.h"

class TProfileRows;

class EColorConversionError : public Exception {
public:
    using Exception::Exception;
};

enum TConvertFlag : uint8_t {
    cvAlpha,
    cvGamma,
    cvSwapBytes,
    cvLabLightnessByte,
    cvLabChromaBias,
};

using TConvertFlags = TFlagSet<TConvertFlag>;

// The sample pointers of one row: one for samples stored pixel by pixel, or
// one per sample plane (at most five). Built on the stack, so converting a
// row allocates nothing.
class TSourcePlanes {
public:
    TSourcePlanes(std::initializer_list<const void*> planes);
    // The first Count pointers of Planes, for a plane count known only at
    // run time.
    TSourcePlanes(const void* const* planes, size_t count)
    {
        for (size_t i = 0; i < count && FCount < FPlanes.size(); ++i)
            FPlanes[FCount++] = planes[i];
    }
    size_t Count() const { return FCount; }
    const void* operator[](size_t index) const { return FPlanes[index]; }

private:
    std::array<const void*, 5> FPlanes{};
    size_t FCount = 0;
};

struct TYCbCrTables {
    std::array<int32_t, 256> CrToRed{};
    std::array<int32_t, 256> CbToBlue{};
    std::array<int32_t, 256> CrToGreen{};
    std::array<int32_t, 256> CbToGreen{};
};

enum class TRowRoutine {
    None,
    RowWordsToWords,
    RowWordsToBits,
    RowBitsToWords,
    RowBitsToBits,
    RowGrayToGray,
    RowRGBToRGB,
    RowRGBToBGR,
    RowBGRToRGB,
    RowBGRToBGR,
    RowCMYKToRGB,
    RowCMYKToBGR,
    RowLabToRGB,
    RowLabToBGR,
    RowYCbCrToRGB,
    RowYCbCrToBGR,
    RowPhotoYCCToRGB,
    RowPhotoYCCToBGR,
};

class TColorManager {
public:
    TColorManager();
    TColorManager(TColorManager&&) noexcept;
    TColorManager& operator=(TColorManager&&) noexcept;
    ~TColorManager();

    void SetSourceSampleBits(uint8_t bits);
    void SetTargetSampleBits(uint8_t bits);
    void SetSourceSampleCount(uint8_t count);
    void SetTargetSampleCount(uint8_t count);
    void SetSourceModel(TColorModel model);
    void SetTargetModel(TColorModel model);

    uint8_t SourceBits() const { return FSourceBits; }
    uint8_t TargetBits() const { return FTargetBits; }
    uint8_t SourceSamples() const { return FSourceSamples; }
    uint8_t TargetSamples() const { return FTargetSamples; }
    TColorModel SourceModel() const { return FSourceModel; }
    TColorModel TargetModel() const { return FTargetModel; }

    // Written directly by readers; writing them does not ask for a new
    // selection.
    TConvertFlags SourceFlags;
    TConvertFlags TargetFlags;

    // Converts Count target pixels. Source holds one pointer for interleaved
    // samples or one per sample plane. Mask bit 7 stands for the first pixel,
    // repeating every eight; a clear bit skips the target pixel without
    // consuming source samples.
    void ConvertScanline(const TSourcePlanes& source, void* target, uint32_t count, uint8_t mask);

    // Side 0 is the source, any other value the target.
    TPixelFormat PixelFormatFor(int side) const;

    // Layouts: 0 three bytes per entry, 1 four bytes per entry, 2 and 3
    // separate red, green and blue byte arrays, 6 and 7 separate 16-bit arrays.
    TPalette MakeColourPalette(const TSourcePlanes& data, int layout, uint32_t count, bool reversed) const;
    TPalette MakeGrayPalette(bool minIsWhite) const;

    // The ICC profile the file gives for its samples. RGB and CMYK samples
    // of 8 or 16 bits then go through it to sRGB (Lab samples always go
    // through LittleCMS). A profile it cannot use is warned about once and
    // ignored.
    void SetSourceProfile(std::vector<uint8_t> profile);
    // The profile when the rows did not go through it (gray, palette and
    // models LittleCMS is not given row by row): the reader then converts
    // its finished bitmap. Empty otherwise.
    std::span<const uint8_t> UnusedSourceProfile();

    void SetGammaValues(float imageGamma, float screenGamma);
    void SetYCbCrValues(std::initializer_list<float> coefficients, uint8_t horizontal, uint8_t vertical);

    float ImageGamma() const { return FImageGamma; }
    float ScreenGamma() const { return FScreenGamma; }
    const std::array<uint8_t, 256>& GammaTable() const { return FGammaTable; }
    uint8_t HorzSubsampling() const { return FHorzSubsampling; }
    uint8_t VertSubsampling() const { return FVertSubsampling; }
    const TYCbCrTables& YCbCrTables() const { return FYCbCr; }
    // The routine the last selection chose (selecting first when needed).
    TRowRoutine RowRoutine();

private:
    void SelectConversion();
    void SelectProfileRows();
    void BuildYCbCrTables();

    bool FNeedsSelect = true;
    uint8_t FSourceBits = 8;
    uint8_t FTargetBits = 8;
    uint8_t FSourceSamples = 3;
    uint8_t FTargetSamples = 3;
    float FImageGamma = 1.0f;
    float FScreenGamma = 2.2f;
    std::array<uint8_t, 256> FGammaTable{};
    float FLumaRed = 0.299f;
    float FLumaGreen = 0.587f;
    float FLumaBlue = 0.114f;
    uint8_t FHorzSubsampling = 1;
    uint8_t FVertSubsampling = 1;
    TYCbCrTables FYCbCr;
    TColorModel FSourceModel = clrRGB;
    TColorModel FTargetModel = clrBGR;
    TRowRoutine FRowRoutine = TRowRoutine::None;
    std::vector<uint8_t> FSourceProfile;
    std::unique_ptr<TProfileRows> FProfileRows;
};
