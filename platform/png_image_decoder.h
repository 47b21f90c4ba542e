#pragma once
// A small PNG decoder for images held in memory, as icon files embed them.
// It reads every colour type and bit depth, transparency (tRNS) and Adam7
// interlace, and gives the pixels only: gamma, colour profiles and text are
// ignored, which is what an icon needs.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/pixel_formats.h"

// Sides beyond this are taken for corrupt data.
inline constexpr int MaxPngSide = 4096;

enum class TPngColourType : uint8_t { Gray = 0, RGB = 2, Palette = 3, GrayAlpha = 4, RGBA = 6 };

struct TPngHeader {
    int Width = 0;
    int Height = 0;
    int BitDepth = 0;
    TPngColourType ColourType = TPngColourType::Gray;
    bool Interlaced = false;

    int Channels() const;
    int BitsPerPixel() const { return Channels() * BitDepth; }
};

struct TPngImage {
    TPngHeader Header;
    // Width x Height pixels, the top row first; A is the coverage.
    std::vector<TBGRA> Pixels;
};

bool HasPngSignature(std::span<const uint8_t> data);

// Reads only the signature and the IHDR chunk, so a caller can judge an image
// before decoding it.
TPngHeader ReadPngHeader(std::span<const uint8_t> data);

// Both raise EInvalidGraphic with a message that names the fault.
TPngImage DecodePngImage(std::span<const uint8_t> data);

[[noreturn]] void RaiseInvalidPng(std::string_view reason);
