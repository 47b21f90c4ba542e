/*
 * Blends the transparent parts of decoded PNG rows over white, or writes their coverage to a
 * separate plane. LayRow changes a bitmap row that is already converted, but finds key colours and
 * gray alpha in the samples of the file. Palette images are blended once, in their entries, by
 * PaletteOverWhite. Both report the lowest alpha they met to NoteCoverage.
 */
#include "formats/png/png_white_backdrop.h"

#include <algorithm>

#include "platform/conversion_notes.h"
#include "platform/pixel_formats.h"

std::vector<uint8_t> PaletteOverWhite(const TPngColours& colours)
{
    std::vector<uint8_t> entries = colours.Palette;
    uint8_t lowest = 255;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Three bytes make an entry, so bytes 3 to 5 share the alpha of entry 1.
        lowest = std::min(lowest, colours.AlphaOf(i / 3));
        entries[i] = OverWhite(entries[i], colours.AlphaOf(i / 3));
    }
    NoteCoverage(lowest);
    return entries;
}

// Header and colours are held by reference and must outlive this object.
TPngWhiteBackdrop::TPngWhiteBackdrop(const TPngHeader& header, const TPngColours& colours, int targetBits)
    : FHeader(header), FColours(colours), FTargetBits(targetBits)
{
}

// The alpha sample of pixel I of a gray-and-alpha row, reduced to 8 bits as
// the colour manager reduces the gray sample.
uint8_t TPngWhiteBackdrop::AlphaOf(const TPngRow& row, int i) const
{
    // Gray and alpha alternate, so pixel 3 has its alpha at sample 7.
    const unsigned alpha = PngSample(row.Samples, 2 * static_cast<size_t>(i) + 1, FHeader.BitDepth);
    return static_cast<uint8_t>(FHeader.BitDepth == 16 ? alpha * 255 / 65535 : alpha);
}

void TPngWhiteBackdrop::CoverRow(const TPngRow& row, uint8_t* coverage) const
{
    for (int i = 0; i < row.Pixels; ++i) {
        uint8_t& covered = coverage[Column(row, i)];
        switch (FHeader.ColourType) {
        case TPngColourType::Gray:
        // A key colour has no partial coverage: a pixel matches it and counts as 0, or is fully
        // opaque.
        case TPngColourType::RGB: covered = FColours.IsKey(FHeader, row.Samples, i) ? 0 : 255; break;
        case TPngColourType::GrayAlpha: covered = AlphaOf(row, i); break;
        case TPngColourType::Palette:
            covered = FColours.AlphaOf(PngSample(row.Samples, static_cast<size_t>(i), FHeader.BitDepth));
            break;
        case TPngColourType::RGBA: break;
        }
    }
}

void TPngWhiteBackdrop::LayRow(const TPngRow& row, uint8_t* target) const
{
    uint8_t lowest = 255;
    switch (FHeader.ColourType) {
    case TPngColourType::Gray:
        // The last entry of a gray ramp is white.
        for (int i = 0; FColours.HasKey && i < row.Pixels; ++i)
            if (FColours.IsKey(FHeader, row.Samples, i)) {
                // At 4 bits per pixel this is index 15.
                SetPackedIndex(target, Column(row, i), FTargetBits, static_cast<uint8_t>((1 << FTargetBits) - 1));
                lowest = 0;
            }
        break;
    case TPngColourType::RGB:
        for (int i = 0; FColours.HasKey && i < row.Pixels; ++i)
            if (FColours.IsKey(FHeader, row.Samples, i)) {
                std::fill_n(target + 3 * Column(row, i), 3, uint8_t{255});
                lowest = 0;
            }
        break;
    case TPngColourType::GrayAlpha:
        for (int i = 0; i < row.Pixels; ++i) {
            uint8_t& level = target[Column(row, i)];
            // Level 100 with alpha 128 becomes (12800 + 32385 + 127) / 255 = 177.
            level = OverWhite(level, AlphaOf(row, i));
            lowest = std::min(lowest, AlphaOf(row, i));
        }
        break;
    case TPngColourType::RGBA:
        for (int i = 0; i < row.Pixels; ++i) {
            uint8_t* pixel = target + 4 * Column(row, i);
            lowest = std::min(lowest, pixel[3]);
            for (int c = 0; c < 3; ++c)
                pixel[c] = OverWhite(pixel[c], pixel[3]);
            // Set only after the three colours are blended, since they and the lowest value need
            // the original alpha.
            pixel[3] = 255;
        }
        break;
    case TPngColourType::Palette:
        break;  // its palette is laid over white
    }
    // Stays 255 for palette rows, whose alpha PaletteOverWhite reports, and for rows without a key
    // pixel.
    NoteCoverage(lowest);
}
