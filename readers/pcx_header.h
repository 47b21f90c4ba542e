#pragma once
// The 128-byte header that starts every ZSoft Paintbrush (PCX) file, and the
// 256-colour palette block that 8-bit files may carry at their very end.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pixel_formats.h"

inline constexpr size_t PCXHeaderSize = 128;
inline constexpr uint8_t PCXIdentifier = 10;
// Word 5.x screen captures are PCX files with this identifier.
inline constexpr uint8_t ScreenCaptureIdentifier = 205;
// The byte 12 followed by 256 red, green, blue triplets.
inline constexpr size_t PCXPaletteBlockSize = 769;
inline constexpr uint8_t PCXPaletteMarker = 12;
inline constexpr uint16_t PCXGrayPalette = 2;
// A damaged file converts with the rows it lacks left white, but a file
// holding less than this fraction of its image's bitmap has a wrong header
// rather than cut-short data, and is refused before memory goes to it.
inline constexpr uint64_t MaxBitmapBytesPerFileByte = 8192;
inline constexpr const char* SDamagedPCX =
    "The PCX file is damaged or cut short: the parts of the image it does not hold are left white.";

struct TPCXHeader {
    uint8_t Identifier = 0;
    uint8_t Version = 0;
    uint8_t Encoding = 0;
    uint8_t BitsPerPixel = 0;  // per plane
    uint16_t XMin = 0;
    uint16_t YMin = 0;
    uint16_t XMax = 0;
    uint16_t YMax = 0;
    uint16_t HorizontalDpi = 0;
    uint16_t VerticalDpi = 0;
    std::array<uint8_t, 48> ColorMap{};  // 16 red, green, blue entries
    uint8_t Planes = 0;
    uint16_t BytesPerLine = 0;  // per plane
    uint16_t PaletteInfo = 0;

    int32_t Width() const { return int32_t{XMax} - XMin + 1; }
    int32_t Height() const { return int32_t{YMax} - YMin + 1; }
    // One stored row: every plane's line after the other.
    size_t RowBytes() const { return size_t{Planes} * BytesPerLine; }
    // A plane's line must hold the bits of the image's width, else rows
    // would be read from their neighbours.
    bool LinesHoldWidth() const { return uint64_t{BytesPerLine} * 8 >= uint64_t(Width()) * BitsPerPixel; }
    bool HasPixels() const { return Width() > 0 && Height() > 0; }
    // Two to four planes of one bit: the EGA's 4, 8 and 16 colours, plane n
    // giving bit n of a pixel's index into the header's colour map.
    bool HasEGAPlanes() const { return BitsPerPixel == 1 && Planes >= 2 && Planes <= 4; }
};

TPCXHeader ParsePCXHeader(const std::array<uint8_t, PCXHeaderSize>& bytes);

// The colours of EGA plane images: the header's colour map, whatever the
// version and the palette information say.
TPalette EGAPlanesPalette(const TPCXHeader& header);
