#pragma once
// One image of an icon file, decoded, and what the choice between the images
// of a file compares.
#include <vector>

#include "platform/pixel_formats.h"

// Icons are small: larger sides are taken for corrupt data.
inline constexpr int MaxIconSide = 1024;

struct TIconImage {
    int Width = 0;
    int Height = 0;
    // Width x Height pixels, the top row first; A is the coverage.
    std::vector<TBGRA> Pixels;
};

struct TIconImageInfo {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
};
