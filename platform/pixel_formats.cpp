/*
 * Converts rows of stored pixels to 32-bit pixels and back, and supplies the default palettes.
 * UnpackRow reads indices with GetPackedIndex and looks them up in the palette; TRowPacker goes
 * the other way, searching with NearestPaletteIndex and writing with SetPackedIndex. The bit count
 * from BitsPerPixel drives both the row size and the packing of indices. Callers provide rows long
 * enough for the pixel count they pass.
 */
#include "platform/pixel_formats.h"

#include <algorithm>
#include <cstring>

int BitsPerPixel(TPixelFormat format)
{
    // Looked up by enum value, so the order must follow TPixelFormat; pf15bit occupies 16 stored
    // bits.
    static constexpr int bits[] = {1, 4, 8, 16, 16, 24, 32, 0};
    return bits[format];
}

bool IsIndexed(TPixelFormat format)
{
    return format == pf1bit || format == pf4bit || format == pf8bit;
}

size_t RowSizeFor(TPixelFormat format, int width)
{
    // Widening before the product avoids int overflow. Width 5 at 24 bits gives 120 bits, (120 +
    // 31) / 32 = 4 words, so 16 bytes.
    const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(BitsPerPixel(format));
    return ((bits + 31) / 32) * 4;
}

const TPalette& StandardPalette16()
{
    static const TPalette palette = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},   {128, 128, 0, 0},
        {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0}, {192, 192, 192, 0},
        {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},   {255, 255, 0, 0},
        {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0}, {255, 255, 255, 0},
    };
    return palette;
}

namespace {

TPalette MakeDefault8BitPalette()
{
    // The standard colours take entries 0 to 15. The cube follows at 16 + 36r + 6g + b: r 1, g 2,
    // b 3 is entry 67 with the colour 51, 102, 153.
    TPalette palette = StandardPalette16();
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back({static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                   static_cast<uint8_t>(b * 51), 0});
    // The grays run from 10 to 244, as black and white are present already; 16 + 216 + 24 makes
    // exactly 256 entries.
    for (int k = 1; k <= 24; ++k) {
        const auto level = static_cast<uint8_t>(k * 255 / 25);
        palette.push_back({level, level, level, 0});
    }
    return palette;
}

}  // namespace

const TPalette& DefaultPalette(TPixelFormat format)
{
    // Function statics are built on the first call and live until the program ends, so the
    // returned references stay valid.
    static const TPalette blackWhite = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    static const TPalette eightBit = MakeDefault8BitPalette();
    static const TPalette none;
    switch (format) {
    case pf1bit: return blackWhite;
    case pf4bit: return StandardPalette16();
    case pf8bit: return eightBit;
    default: return none;
    }
}

uint8_t NearestPaletteIndex(const TPalette& palette, uint8_t r, uint8_t g, uint8_t b, size_t limit)
{
    int best = 0;
    // Lies above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry
    // compared replaces it.
    int bestDistance = 1 << 30;
    // An empty palette or a limit of 0 skips the loop and gives index 0. The bound of 256 makes
    // the result fit a byte.
    const size_t count = std::min({palette.size(), MaxPaletteEntries, limit});
    for (size_t i = 0; i < count; ++i) {
        const int dr = palette[i].Red - r;
        const int dg = palette[i].Green - g;
        const int db = palette[i].Blue - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
            if (distance == 0)
                break;
        }
    }
    return static_cast<uint8_t>(best);
}

uint8_t GetPackedIndex(const uint8_t* row, int x, int bits)
{
    // The leftmost pixel sits in the highest bits: with 1 bit, x = 10 is found in byte 1 after a
    // shift by 5.
    switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default: return row[x];
    }
}

// Whole bytes at once, the pixels that share a byte with others one by one.
void FillPackedIndex(uint8_t* row, int left, int right, int bits, uint8_t index)
{
    // Index must fit in the given bits, because the pattern takes it unmasked; with 4 bits, index
    // 3 gives 0x33. For left 1 and right 6, pixel 1 is set alone, a memset of 2 bytes at offset 1
    // covers pixels 2 to 5, and nothing is left over.
    const int perByte = 8 / bits;
    uint8_t pattern = 0;
    for (int field = 0; field < perByte; ++field)
        pattern = static_cast<uint8_t>((pattern << bits) | index);
    int x = left;
    for (; x < right && x % perByte != 0; ++x)
        SetPackedIndex(row, x, bits, index);
    // Right may lie before x; without the max a negative count would become a huge size_t.
    const int wholeBytes = std::max(0, (right - x) / perByte);
    std::memset(row + x / perByte, pattern, static_cast<size_t>(wholeBytes));
    for (x += wholeBytes * perByte; x < right; ++x)
        SetPackedIndex(row, x, bits, index);
}

void SetPackedIndex(uint8_t* row, int x, int bits, uint8_t index)
{
    switch (bits) {
    case 1: {
        // The single-bit mask leaves the other seven pixels of the byte as they were.
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>((index & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
        break;
    }
    case 4: {
        uint8_t& byte = row[x >> 1];
        byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | (index & 0x0F))
                       : static_cast<uint8_t>((byte & 0x0F) | (index << 4));
        break;
    }
    default: row[x] = index;
    }
}

namespace {

// Repeating the high bits at the bottom reaches the full range: 31 becomes 248 | 7 = 255, and 0
// stays 0.
inline uint8_t Expand5(unsigned v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
inline uint8_t Expand6(unsigned v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

TBGRA PaletteColour(const TPalette& palette, uint8_t index)
{
    if (index >= palette.size())
        return {0, 0, 0, 255};
    const TPaletteEntry& e = palette[index];
    return {e.Blue, e.Green, e.Red, 255};
}

}  // namespace

void UnpackRow(TPixelFormat format, const TPalette& palette, const uint8_t* row, int count, TBGRA* out)
{
    switch (format) {
    case pf1bit:
    case pf4bit:
    case pf8bit: {
        const int bits = BitsPerPixel(format);
        for (int x = 0; x < count; ++x)
            out[x] = PaletteColour(palette, GetPackedIndex(row, x, bits));
        break;
    }
    case pf15bit:
        for (int x = 0; x < count; ++x) {
            // The low byte is stored first. Blue has the lowest five bits, then green, then red;
            // the top bit is ignored.
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            out[x] = {Expand5(v & 31), Expand5((v >> 5) & 31), Expand5((v >> 10) & 31), 255};
        }
        break;
    case pf16bit:
        for (int x = 0; x < count; ++x) {
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            out[x] = {Expand5(v & 31), Expand6((v >> 5) & 63), Expand5((v >> 11) & 31), 255};
        }
        break;
    case pf24bit:
        for (int x = 0; x < count; ++x)
            out[x] = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 255};
        break;
    case pf32bit:
        for (int x = 0; x < count; ++x)
            out[x] = {row[4 * x], row[4 * x + 1], row[4 * x + 2], 255};
        break;
    case pfCustom: break;
    }
}

// The packer holds a reference, so the palette must outlive it, and must not change between calls
// or the remembered index goes stale.
TRowPacker::TRowPacker(TPixelFormat format, const TPalette& palette) : FFormat(format), FPalette(palette) {}

uint8_t TRowPacker::IndexOf(const TBGRA& pixel)
{
    // Neighbouring pixels usually repeat; the palette search is the slow part.
    if (!FHasLast || pixel.B != FLastColour.B || pixel.G != FLastColour.G || pixel.R != FLastColour.R) {
        // The limit of 2, 16 or 256 keeps the index within the format's bits even when the palette
        // is longer.
        FLastIndex = NearestPaletteIndex(FPalette, pixel.R, pixel.G, pixel.B, size_t{1} << BitsPerPixel(FFormat));
        FLastColour = pixel;
        // Without this flag a black first pixel would match the zeroed FLastColour and take index
        // 0 without a search.
        FHasLast = true;
    }
    return FLastIndex;
}

void TRowPacker::Pack(const TBGRA* pixels, int count, uint8_t* row)
{
    switch (FFormat) {
    case pf1bit:
    case pf4bit:
    case pf8bit: {
        const int bits = BitsPerPixel(FFormat);
        for (int x = 0; x < count; ++x)
            SetPackedIndex(row, x, bits, IndexOf(pixels[x]));
        break;
    }
    case pf15bit:
        for (int x = 0; x < count; ++x) {
            // Low bits are cut off, not rounded: red 255, green 128, blue 0 gives 31 << 10 | 16 <<
            // 5 = 0x7E00, stored as the bytes 00 7E.
            const unsigned v = (pixels[x].B >> 3) | ((pixels[x].G >> 3) << 5) | ((pixels[x].R >> 3) << 10);
            row[2 * x] = static_cast<uint8_t>(v);
            row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
        break;
    case pf16bit:
        for (int x = 0; x < count; ++x) {
            const unsigned v = (pixels[x].B >> 3) | ((pixels[x].G >> 2) << 5) | ((pixels[x].R >> 3) << 11);
            row[2 * x] = static_cast<uint8_t>(v);
            row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
        break;
    case pf24bit:
        for (int x = 0; x < count; ++x) {
            row[3 * x] = pixels[x].B;
            row[3 * x + 1] = pixels[x].G;
            row[3 * x + 2] = pixels[x].R;
        }
        break;
    // The members of TBGRA lie in the stored byte order, so the row can be copied whole.
    case pf32bit: std::memcpy(row, pixels, static_cast<size_t>(count) * 4); break;
    case pfCustom: break;
    }
}
