/*
 * Turns pixels into sRGB by way of one shared step, TransformToSRGB, which decides whether a
 * transform is needed and reports the outcome as a note or a warning. Bitmaps with colour pixels
 * go row by row through TSRGBRowConverter, while indexed ones have just their palette changed and
 * keep their pixel indexes. Gray profiles take one sample per pixel, so both ways first pull a
 * single level out of each colour.
 */
#include "imaging/srgb_conversion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/conversion_notes.h"
#include "platform/warning.h"

namespace {

constexpr const char* SProfileIgnored = "The colours are taken as sRGB: ";

// ICC profiles say their colour space at byte 16: gray ones need the gray
// input, all others are taken for RGB (a mismatch is refused by the transform).
bool IsGrayProfile(std::span<const uint8_t> profile)
{
    // The size test covers bytes 16 to 19, so a truncated profile counts as not gray instead of
    // being read past its end.
    return profile.size() >= 20 && std::string(profile.begin() + 16, profile.begin() + 20) == "GRAY";
}

void ConvertPalette(TBitmap& bitmap, std::span<const uint8_t> profile)
{
    const bool gray = IsGrayProfile(profile);
    std::optional<TIccTransform> transform =
        TransformToSRGB(profile, gray ? TIccSamples::Gray8 : TIccSamples::RGB8, TIccPixels::RGB8);
    if (!transform)
        return;
    TPalette palette = bitmap.Palette();
    std::vector<uint8_t> input, output(palette.size() * 3);
    for (const TPaletteEntry& entry : palette) {
        // A gray profile takes one byte per entry, and green stands for the level.
        if (gray)
            input.push_back(entry.Green);
        else
            input.insert(input.end(), {entry.Red, entry.Green, entry.Blue});
    }
    transform->Apply(input.data(), output.data(), palette.size());
    // Only the colours are replaced; each entry keeps its flags and its place, so stored pixel
    // indexes stay valid.
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = {output[3 * i], output[3 * i + 1], output[3 * i + 2], palette[i].Flags};
    bitmap.SetPalette(palette);
}

}  // namespace

void WarnProfileIgnored(const EColourProfileError& error)
{
    ShowWarning(SProfileIgnored + error.Message());
}

std::optional<TIccTransform> TransformToSRGB(std::span<const uint8_t> profile, TIccSamples input, TIccPixels output)
{
    if (profile.empty() || IsSRGBProfile(profile))
        return std::nullopt;
    try {
        TIccTransform transform = TIccTransform::FromProfile(profile, input, output);
        // Noted only once the transform exists: a profile that raises gives a warning and no note.
        NoteConversion(SProfileConverted);
        return transform;
    } catch (const EColourProfileError& error) {
        WarnProfileIgnored(error);
        return std::nullopt;
    }
}

TSRGBRowConverter::TSRGBRowConverter(std::span<const uint8_t> profile, bool alpha)
    : FGray(IsGrayProfile(profile)), FStep(alpha ? 4 : 3)
{
    // The gray output is three bytes per pixel even for rows with alpha, because Apply writes the
    // colours back itself and steps over the fourth byte.
    if (FGray)
        FTransform = TransformToSRGB(profile, TIccSamples::Gray8, TIccPixels::BGR8);
    else
        FTransform = TransformToSRGB(profile, alpha ? TIccSamples::BGRA8 : TIccSamples::BGR8,
                                     alpha ? TIccPixels::BGRA8 : TIccPixels::BGR8);
}

TSRGBRowConverter::~TSRGBRowConverter() = default;

void TSRGBRowConverter::Apply(uint8_t* row, size_t width)
{
    if (!FTransform)
        return;
    if (!FGray) {
        FTransform->Apply(row, row, width);
        return;
    }
    // Gray pictures decoded to colour pixels: the gray level (all three
    // samples hold it) goes through the gray profile.
    FLevels.resize(width);
    // Three output bytes arise from each level, so the result cannot be written over its input.
    // Both buffers are members so that later rows of the same width reuse them.
    FColours.resize(width * 3);
    for (size_t x = 0; x < width; ++x)
        FLevels[x] = row[x * FStep + 1];
    FTransform->Apply(FLevels.data(), FColours.data(), width);
    for (size_t x = 0; x < width; ++x)
        std::copy_n(&FColours[x * 3], 3, row + x * FStep);
}

void ConvertBitmapToSRGB(TBitmap& bitmap, std::span<const uint8_t> profile)
{
    switch (bitmap.PixelFormat()) {
    case pf24bit:
    case pf32bit: {
        TSRGBRowConverter converter(profile, bitmap.PixelFormat() == pf32bit);
        // Without a transform the loop ends before its first row is touched.
        for (int y = 0; converter.Converts() && y < bitmap.Height(); ++y)
            converter.Apply(bitmap.ScanLine(y), static_cast<size_t>(bitmap.Width()));
        break;
    }
    case pf1bit:
    case pf4bit:
    case pf8bit: ConvertPalette(bitmap, profile); break;
    default: break;
    }
}
