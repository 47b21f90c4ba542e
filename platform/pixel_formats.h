#pragma once
// Pixel formats of the platform bitmap and the conversion of stored rows to
// and from 32-bit blue-green-red-alpha pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

enum TPixelFormat { pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

struct TPaletteEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Flags = 0;
    bool operator==(const TPaletteEntry&) const = default;
};
// At most 256 entries.
using TPalette = std::vector<TPaletteEntry>;
inline constexpr size_t MaxPaletteEntries = 256;

struct TBGRA {
    uint8_t B = 0;
    uint8_t G = 0;
    uint8_t R = 0;
    uint8_t A = 0;
    bool operator==(const TBGRA&) const = default;
};

// Bits per pixel of a format; 0 for pfCustom.
int BitsPerPixel(TPixelFormat format);
bool IsIndexed(TPixelFormat format);
// Bytes of one stored row: the pixel bits filled up to a multiple of 4 bytes.
size_t RowSizeFor(TPixelFormat format, int width);

// Palettes that a new bitmap of an indexed format starts with: black and white
// for 1 bit, the sixteen standard colours for 4 bits, and for 8 bits the
// sixteen standard colours followed by the 6 x 6 x 6 colour cube and a ramp of
// 24 grays.
const TPalette& DefaultPalette(TPixelFormat format);
const TPalette& StandardPalette16();

// Index of the entry closest to the colour (squared distance, first wins)
// among the first Limit entries.
uint8_t NearestPaletteIndex(const TPalette& palette, uint8_t r, uint8_t g, uint8_t b,
                            size_t limit = MaxPaletteEntries);

// Expands Count stored pixels of the format to blue, green, red and alpha 255.
// Indexes beyond the palette read as black.
void UnpackRow(TPixelFormat format, const TPalette& palette, const uint8_t* row, int count, TBGRA* out);

// Packs Count pixels into a stored row; alpha is dropped, except by pf32bit
// which keeps it. Indexed formats take the nearest palette entry.
class TRowPacker {
public:
    TRowPacker(TPixelFormat format, const TPalette& palette);
    void Pack(const TBGRA* pixels, int count, uint8_t* row);

private:
    uint8_t IndexOf(const TBGRA& pixel);

    TPixelFormat FFormat;
    const TPalette& FPalette;
    TBGRA FLastColour{};
    uint8_t FLastIndex = 0;
    bool FHasLast = false;
};

// Reads and writes one palette index of a 1-, 4- or 8-bit row.
uint8_t GetPackedIndex(const uint8_t* row, int x, int bits);
void SetPackedIndex(uint8_t* row, int x, int bits, uint8_t index);
// Pixels Left up to Right of a row of packed indices take Index.
void FillPackedIndex(uint8_t* row, int left, int right, int bits, uint8_t index);
