#include "formats/gif/gif_palette_reduction.h"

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
    palette.resize(GIFMaxColors);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf8bit);
    bitmap->SetPalette(palette);
    bitmap->SetSize(width, height);
    return bitmap;
}

// One row of blue, green, red bytes into one row of indices, in the
// ditherer's direction.
void MapRow(const uint8_t* source, uint8_t* target, TDitherEngine& ditherer)
{
    for (; ditherer.InRow(); ditherer.NextColumn()) {
        const int x = ditherer.Column();
        const uint8_t* pixel = source + 3 * x;
        target[x] = ditherer.MapPixel({pixel[2], pixel[1], pixel[0]});
    }
    ditherer.EndRow();
}

std::unique_ptr<TBitmap> MapThroughLookup(const TBitmap& source, const TColorLookup& lookup, TPalette palette,
                                          TErrorDiffusion diffusion)
{
    const std::unique_ptr<TDitherEngine> ditherer = CreateDitherer(diffusion, source.Width(), lookup);
    auto result = NewIndexedBitmap(source.Width(), source.Height(), std::move(palette));
    TDIBReader rows(source);
    for (int y = 0; y < source.Height(); ++y)
        MapRow(rows.Row(y), result->ScanLine(y), *ditherer);
    return result;
}

}  // namespace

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
    return MapThroughLookup(source, TNetscapeColorLookup(), MakeWebCubePalette(), diffusion);
}
