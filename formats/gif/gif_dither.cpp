#include "formats/gif/gif_dither.h"

#include "formats/gif/gif_color_lookup.h"
#include "formats/gif/gif_messages.h"

TDitherEngine::TDitherEngine(int width, const TColorLookup& lookup) : FLookup(lookup), FWidth(width) {}

uint8_t TDitherEngine::MapPixel(const TGIFColor& colour)
{
    TGIFColor mapped;
    return FLookup.MapColour(colour, mapped);
}

void TDitherEngine::EndRow()
{
    if (FDirection > 0) {
        FDirection = -1;
        FColumn = FWidth - 1;
    } else {
        FDirection = 1;
        FColumn = 0;
    }
}

std::unique_ptr<TDitherEngine> CreateDitherer(TErrorDiffusion diffusion, int width, const TColorLookup& lookup)
{
    if (diffusion != edNone)
        throw GIFException(SGIFDiffusionNotAvailable);
    return std::make_unique<TDitherEngine>(width, lookup);
}
