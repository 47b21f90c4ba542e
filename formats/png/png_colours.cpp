/*
 * Reads PLTE and tRNS data into TPngColours and tests pixels against the transparent key colour.
 * For palette images PLTE has to be read before tRNS, whose length is checked against the entries.
 * Data that does not fit raises a fault before the colours are changed.
 */
#include "formats/png/png_colours.h"

#include "formats/png/png_scanlines.h"

namespace {

constexpr size_t kMaxPaletteEntries = 256;

uint16_t ReadBE16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

void RequireTransparencyLength(std::span<const uint8_t> data, size_t length)
{
    if (data.size() != length)
        RaisePngFault(TPngFault::Transparency, "the transparency chunk is not valid");
}

}  // namespace

bool TPngColours::IsKey(const TPngHeader& header, const uint8_t* samples, int x) const
{
    if (!HasKey)
        return false;
    const int channels = header.Channels();
    // Compares samples at their stored depth: a 16-bit pixel one level off the key stays opaque.
    // In an RGB row, pixel 2 has the samples 6, 7 and 8.
    for (int c = 0; c < channels; ++c)
        if (PngSample(samples, static_cast<size_t>(x) * channels + c, header.BitDepth) != Key[static_cast<size_t>(c)])
            return false;
    return true;
}

void ReadPngPalette(const TPngHeader& header, std::span<const uint8_t> data, TPngColours& colours)
{
    // Checked ahead of the colour type, so a broken length also fails images that would ignore the
    // palette.
    if (data.size() % 3 != 0)
        RaisePngFault(TPngFault::Palette, "the palette is not valid");
    if (header.ColourType != TPngColourType::Palette)
        return;
    const size_t entries = data.size() / 3;
    // Since empty palettes are refused, a palette already present means a second PLTE.
    if (entries == 0 || entries > kMaxPaletteEntries || !colours.Palette.empty())
        RaisePngFault(TPngFault::Palette, "the palette is not valid");
    colours.Palette.assign(data.begin(), data.end());
}

void ReadPngTransparency(const TPngHeader& header, std::span<const uint8_t> data, TPngColours& colours)
{
    switch (header.ColourType) {
    case TPngColourType::Palette:
        // Without a palette the entry count is 0, so a single alpha byte raises the fault.
        if (data.size() > colours.PaletteEntries())
            RaisePngFault(TPngFault::Transparency, "the transparency chunk does not fit the palette");
        colours.PaletteAlpha.assign(data.begin(), data.end());
        break;
    case TPngColourType::Gray:
        RequireTransparencyLength(data, 2);
        colours.HasKey = true;
        colours.Key = {ReadBE16(data.data()), 0, 0};
        break;
    case TPngColourType::RGB:
        RequireTransparencyLength(data, 6);
        colours.HasKey = true;
        colours.Key = {ReadBE16(data.data()), ReadBE16(data.data() + 2), ReadBE16(data.data() + 4)};
        break;
    case TPngColourType::GrayAlpha:
    case TPngColourType::RGBA:
        break;  // they carry alpha already
    }
}
