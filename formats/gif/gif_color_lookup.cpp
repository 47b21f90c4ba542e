#include "formats/gif/gif_color_lookup.h"

namespace {

// The cube level of one channel. The offset is 3, not the half step that
// rounding would add, so the bands are 0..47 for level 0, 48..98 for level 1
// and so on up to 252..255 for level 5: GIF output has always been mapped
// this way.
int CubeLevel(uint8_t value)
{
    return (value + 3) / WebCubeStep;
}

}  // namespace

uint8_t TNetscapeColorLookup::MapColour(const TGIFColor& colour, TGIFColor& mapped) const
{
    const int red = CubeLevel(colour.Red);
    const int green = CubeLevel(colour.Green);
    const int blue = CubeLevel(colour.Blue);
    mapped = {static_cast<uint8_t>(red * WebCubeStep), static_cast<uint8_t>(green * WebCubeStep),
              static_cast<uint8_t>(blue * WebCubeStep)};
    return static_cast<uint8_t>((red * WebCubeLevels + green) * WebCubeLevels + blue);
}

TPalette MakeWebCubePalette()
{
    TPalette palette;
    for (int red = 0; red < WebCubeLevels; ++red)
        for (int green = 0; green < WebCubeLevels; ++green)
            for (int blue = 0; blue < WebCubeLevels; ++blue)
                palette.push_back({static_cast<uint8_t>(red * WebCubeStep), static_cast<uint8_t>(green * WebCubeStep),
                                   static_cast<uint8_t>(blue * WebCubeStep), 0});
    return palette;
}
