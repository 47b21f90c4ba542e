/*
 * Translates a PNG header into colour manager settings and a bitmap pixel format, and decodes
 * palette, background and gamma data to match. The PNG reader calls ConfigurePngColourManager
 * before MakePngPalette, which builds its palettes through the same manager. The decoders for bKGD
 * and gAMA keep no state and answer none for data of the wrong length, which leaves the fallback
 * to their caller.
 */
#include "formats/png/png_colour_setup.h"

#include <vector>

#include "formats/png/png_white_backdrop.h"

namespace {

struct TPngTarget {
    TColorModel SourceModel;
    uint8_t SourceSamples;
    TColorModel TargetModel;
};

TPngTarget TargetOf(TPngColourType type)
{
    switch (type) {
    case TPngColourType::Gray: return {clrGray, 1, clrGray};
    case TPngColourType::RGB: return {clrRGB, 3, clrBGR};
    case TPngColourType::Palette: return {clrIndexed, 1, clrIndexed};
    case TPngColourType::GrayAlpha: return {clrGrayAlpha, 1, clrIndexed};
    case TPngColourType::RGBA: return {clrRGBA, 4, clrBGRA};
    }
    return {clrUnknown, 1, clrUnknown};
}

// Two-bit samples become four-bit pixels, as bitmaps have no two-bit format;
// sixteen-bit samples and colour become eight bits.
uint8_t TargetBitsOf(const TPngHeader& header)
{
    // Only gray and palette pixels stay packed: depths 1, 4 and 8 are kept and 2 becomes 4. Gray
    // of 16 bits ends at 8, as do the other colour types.
    const bool indexed = header.ColourType == TPngColourType::Gray || header.ColourType == TPngColourType::Palette;
    if (!indexed || header.BitDepth == 16)
        return 8;
    return static_cast<uint8_t>(header.BitDepth == 2 ? 4 : header.BitDepth);
}

uint16_t ReadBE16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint8_t ReducedLevel(uint16_t value, int depth)
{
    // Maps the full range onto the full range: 65535 gives 255, and 32768 gives 127 because the
    // division rounds down.
    if (depth == 16)
        return static_cast<uint8_t>(value * 255u / 65535u);
    // The factor 5 spreads two-bit levels over the four-bit range that TargetBitsOf picks: 1
    // becomes 5 and 3 becomes 15.
    return static_cast<uint8_t>(depth == 2 ? value * 5 : value);
}

}  // namespace

TPixelFormat ConfigurePngColourManager(TColorManager& manager, const TPngHeader& header)
{
    const TPngTarget target = TargetOf(header.ColourType);
    manager.SetSourceModel(target.SourceModel);
    manager.SetSourceSampleCount(target.SourceSamples);
    manager.SetSourceSampleBits(static_cast<uint8_t>(header.BitDepth));
    manager.SetTargetModel(target.TargetModel);
    manager.SetTargetSampleCount(target.SourceSamples);
    manager.SetTargetSampleBits(TargetBitsOf(header));
    switch (header.ColourType) {
    case TPngColourType::RGB: return pf24bit;
    case TPngColourType::RGBA: return pf32bit;
    case TPngColourType::GrayAlpha: return pf8bit;
    // Gray and palette images ask the manager, so this has to follow the target settings above.
    default: return manager.PixelFormatFor(1);
    }
}

TPalette MakePngPalette(const TColorManager& manager, const TPngHeader& header, const TPngColours& colours,
                        bool overWhite)
{
    switch (header.ColourType) {
    case TPngColourType::Gray:
    case TPngColourType::GrayAlpha: return manager.MakeGrayPalette(false);
    case TPngColourType::Palette: {
        // ReadPngPalette refuses an empty PLTE, so an empty palette here means that none was read.
        if (colours.Palette.empty())
            RaisePngFault(TPngFault::Palette, "the palette is missing");
        // The entries need a named vector that outlives the next call, which gets only a pointer
        // into it.
        const std::vector<uint8_t> entries = overWhite ? PaletteOverWhite(colours) : colours.Palette;
        return manager.MakeColourPalette({entries.data()}, 0, static_cast<uint32_t>(colours.PaletteEntries()), false);
    }
    default: return {};
    }
}

std::optional<TColor> PngBackgroundColour(const TPngHeader& header, std::span<const uint8_t> data)
{
    // RGB and gray levels take two big-endian bytes each, even at depths below 16, hence 6 and 2
    // bytes; a palette index takes one.
    switch (header.ColourType) {
    case TPngColourType::RGB:
    case TPngColourType::RGBA:
        if (data.size() != 6)
            return std::nullopt;
        return RGBColor(ReducedLevel(ReadBE16(data.data()), header.BitDepth),
                        ReducedLevel(ReadBE16(data.data() + 2), header.BitDepth),
                        ReducedLevel(ReadBE16(data.data() + 4), header.BitDepth));
    case TPngColourType::Gray:
    case TPngColourType::GrayAlpha:
        if (data.size() != 2)
            return std::nullopt;
        return ReducedLevel(ReadBE16(data.data()), header.BitDepth);
    case TPngColourType::Palette:
        if (data.size() != 1)
            return std::nullopt;
        return data[0];
    }
    return std::nullopt;
}

std::optional<float> PngGamma(std::span<const uint8_t> data)
{
    if (data.size() != 4)
        return std::nullopt;
    // The casts keep a high first byte out of the sign bit of int. The chunk holds the gamma times
    // 100000, so 45455 gives 0.45455.
    const uint32_t value = (uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) | (uint32_t{data[2]} << 8) | data[3];
    return static_cast<float>(value / 100000.0);
}
