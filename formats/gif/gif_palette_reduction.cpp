/*
 * Turns a bitmap into an 8-bit one by choosing a palette and a matching colour lookup, then
 * sending each row through a ditherer that writes indices. Both reductions share that last stage
 * and differ just in the palette and lookup they hand over.
 */
#include "formats/gif/gif_palette_reduction.h"

#include <utility>

#include "platform/bitmap.h"
#include "formats/gif/gif_adaptive_palette.h"
#include "formats/gif/gif_color_lookup.h"
#include "formats/gif/gif_dib_reader.h"
#include "formats/gif/gif_dither.h"
#include "formats/gif/gif_messages.h"

namespace {

// Allocated once at its final depth: no full-size raster of another depth
// comes first.
std::unique_ptr<TBitmap> NewIndexedBitmap(int width, int height, TPalette palette)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf8bit);
    bitmap->SetPalette(PaddedPalette(std::move(palette)));
    bitmap->SetSize(width, height);
    return bitmap;
}

std::unique_ptr<TBitmap> MapThroughLookup(const TBitmap& source, const TColorLookup& lookup, TPalette palette,
                                          TErrorDiffusion diffusion)
{
    const std::unique_ptr<TDitherEngine> ditherer = CreateDitherer(diffusion, source.Width(), lookup);
    auto result = NewIndexedBitmap(source.Width(), source.Height(), std::move(palette));
    TDIBReader rows(source);
    for (int y = 0; y < source.Height(); ++y)
        ditherer->MapRow(rows.Row(y), result->ScanLine(y));
    return result;
}

}  // namespace

TPalette PaddedPalette(TPalette colours)
{
    // Gives each possible byte index an entry; a longer palette would be cut to the same size.
    colours.resize(GIFMaxColors);
    return colours;
}

std::unique_ptr<TBitmap> ReduceToPalette(const TBitmap& source, TPaletteReduction reduction,
                                         TErrorDiffusion diffusion)
{
    if (reduction == prAdaptive) {
        TPalette palette = ChooseAdaptivePalette(source, GIFMaxColors);
        const TNearestColorLookup lookup(palette);
        return MapThroughLookup(source, lookup, std::move(palette), diffusion);
    }
    if (reduction != prWebCube)
        throw GIFException(SGIFReductionNotAvailable);
    // The lookup is built without a palette, so the palette passed beside it has to list its
    // colours in the order of the lookup's indices.
    return MapThroughLookup(source, TNetscapeColorLookup(), MakeWebCubePalette(), diffusion);
}
