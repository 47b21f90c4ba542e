/*
 * Turns inflated PNG data into pixels. ReconstructPngPixels walks the passes in stored order,
 * undoes each row's filter in place and lets TPixelConverter read the samples and place a colour
 * in the full image. PngImageDataSize uses the same pass and row helpers, so the size it promises
 * is exactly what the walk consumes; a change to one must be matched in the other. An image
 * without interlace is treated as one pass with steps of 1.
 */
#include "platform/icon_png_scanlines.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/png_paeth.h"

namespace {

struct TPass {
    int XStart;
    int YStart;
    int XStep;
    int YStep;
};

// The order is that of the stored data. Together the passes touch each pixel of an 8 x 8 block
// once.
constexpr TPass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr TPass kWholeImage[] = {{0, 0, 1, 1}};

std::span<const TPass> PassesOf(const TPngHeader& header)
{
    if (header.Interlaced)
        return kAdam7;
    return kWholeImage;
}

// Pixels of a pass along one side; small images leave some passes empty.
int PassExtent(int full, int start, int step)
{
    // Rounds up, so a started step counts: width 5 gives (5 - 4 + 7) / 8 = 1 pixel in the second
    // pass, width 4 gives none.
    return full > start ? (full - start + step - 1) / step : 0;
}

int PassWidth(const TPass& pass, const TPngHeader& header)
{
    return PassExtent(header.Width, pass.XStart, pass.XStep);
}

int PassHeight(const TPass& pass, const TPngHeader& header)
{
    return PassExtent(header.Height, pass.YStart, pass.YStep);
}

size_t RowBytes(const TPngHeader& header, int width)
{
    // Rows end on a byte boundary: 10 pixels of 1 bit take 2 bytes.
    return (static_cast<size_t>(width) * header.BitsPerPixel() + 7) / 8;
}

// The values are the filter bytes stored ahead of the rows, so their order is fixed.
enum TFilter : uint8_t { fNone, fSub, fUp, fAverage, fPaeth };

int Predictor(uint8_t filter, int left, int up, int upLeft)
{
    switch (filter) {
    case fSub: return left;
    case fUp: return up;
    // Summed as int, so the carry survives: 200 and 100 average to 150.
    case fAverage: return (left + up) / 2;
    case fPaeth: return PaethPredictor(left, up, upLeft);
    default: return 0;
    }
}

// Prior is the unfiltered row above (zeros for the first row of a pass);
// Distance is the bytes of one pixel, at least 1.
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t length, size_t distance)
{
    if (filter > fPaeth)
        RaiseInvalidPng("unknown row filter " + std::to_string(filter));
    if (filter == fNone)
        return;
    // Runs from left to right, because row[i - distance] must already be unfiltered when it serves
    // as the left neighbour.
    for (size_t i = 0; i < length; ++i) {
        const int left = i >= distance ? row[i - distance] : 0;
        const int upLeft = i >= distance ? prior[i - distance] : 0;
        // The sum wraps modulo 256 as the format demands: 200 + 100 is stored as 44.
        row[i] = static_cast<uint8_t>(row[i] + Predictor(filter, left, prior[i], upLeft));
    }
}

// Sample Index of a row, counting every channel of every pixel.
unsigned SampleAt(const uint8_t* row, size_t index, int depth)
{
    if (depth == 16)
        return (unsigned{row[2 * index]} << 8) | row[2 * index + 1];
    if (depth == 8)
        return row[index];
    const size_t bit = index * static_cast<size_t>(depth);
    // The first sample of a byte is in its highest bits. Depth 2 and index 5 give bit 10, so byte
    // 1 shifted by 8 - 2 - 2 = 4.
    const int shift = 8 - depth - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << depth) - 1);
}

uint8_t ScaleTo8Bits(unsigned sample, int depth)
{
    if (depth == 16)
        return static_cast<uint8_t>(sample >> 8);
    // Maps the largest sample to 255: at depth 2, sample 2 becomes 510 / 3 = 170. Depth 8 comes
    // out unchanged.
    return static_cast<uint8_t>(sample * 255 / ((1u << depth) - 1));
}

class TPixelConverter {
public:
    TPixelConverter(const TPngHeader& header, const TPngColours& colours) : FHeader(header), FColours(colours) {}

    TBGRA Convert(const uint8_t* row, int x) const
    {
        const size_t first = static_cast<size_t>(x) * FHeader.Channels();
        auto sample = [&](size_t channel) { return SampleAt(row, first + channel, FHeader.BitDepth); };
        switch (FHeader.ColourType) {
        case TPngColourType::Palette: return PaletteColour(sample(0));
        // The key is tested on the raw sample; after scaling, 16-bit values that differ in the low
        // byte alone would look equal.
        case TPngColourType::Gray: return Gray(sample(0), KeyAlpha({sample(0), 0, 0}));
        case TPngColourType::GrayAlpha: return Gray(sample(0), Eight(sample(1)));
        case TPngColourType::RGB: return Colour(sample(0), sample(1), sample(2), KeyAlpha({sample(0), sample(1), sample(2)}));
        case TPngColourType::RGBA: return Colour(sample(0), sample(1), sample(2), Eight(sample(3)));
        }
        return {};
    }

private:
    uint8_t Eight(unsigned sample) const { return ScaleTo8Bits(sample, FHeader.BitDepth); }

    TBGRA Gray(unsigned gray, uint8_t alpha) const
    {
        const uint8_t level = Eight(gray);
        return {level, level, level, alpha};
    }

    TBGRA Colour(unsigned red, unsigned green, unsigned blue, uint8_t alpha) const
    {
        return {Eight(blue), Eight(green), Eight(red), alpha};
    }

    // Gray images compare only the first value; the others are 0 on both sides.
    uint8_t KeyAlpha(const std::array<unsigned, 3>& stored) const
    {
        const bool keyed = FColours.HasKey && stored[0] == FColours.Key[0] && stored[1] == FColours.Key[1] &&
                           stored[2] == FColours.Key[2];
        return keyed ? 0 : 255;
    }

    TBGRA PaletteColour(unsigned index) const
    {
        if (index >= FColours.Palette.size())
            RaiseInvalidPng("a pixel refers to colour " + std::to_string(index) + " beyond the palette");
        return FColours.Palette[index];
    }

    // Held by reference, so header and colours must outlive the converter.
    const TPngHeader& FHeader;
    const TPngColours& FColours;
};

}  // namespace

size_t PngImageDataSize(const TPngHeader& header)
{
    size_t total = 0;
    for (const TPass& pass : PassesOf(header)) {
        const int width = PassWidth(pass, header);
        // A pass without columns has no filter bytes either. An interlaced 1 x 1 image of 8-bit
        // RGBA needs 1 + 4 = 5 bytes, all from the first pass.
        if (width > 0)
            total += (1 + RowBytes(header, width)) * static_cast<size_t>(PassHeight(pass, header));
    }
    return total;
}

std::vector<TBGRA> ReconstructPngPixels(const TPngHeader& header, const TPngColours& colours,
                                        std::vector<uint8_t>& data)
{
    std::vector<TBGRA> pixels(static_cast<size_t>(header.Width) * header.Height);
    const TPixelConverter converter(header, colours);
    // Filters work on bytes: 16-bit RGB looks back 6 bytes, while pixels smaller than a byte look
    // back 1.
    const size_t distance = std::max(1, header.BitsPerPixel() / 8);
    uint8_t* next = data.data();
    for (const TPass& pass : PassesOf(header)) {
        const int width = PassWidth(pass, header);
        const int height = PassHeight(pass, header);
        if (width == 0 || height == 0)
            continue;
        const size_t rowBytes = RowBytes(header, width);
        // Filtering starts afresh in each pass, so its first row sees zeros above, not the last
        // row of the pass before.
        const std::vector<uint8_t> zeros(rowBytes);
        const uint8_t* prior = zeros.data();
        for (int passY = 0; passY < height; ++passY) {
            uint8_t* row = next + 1;
            Unfilter(*next, row, prior, rowBytes, distance);
            // Spreads the pass over the image: in the fourth pass, passY 1 and passX 1 land on row
            // 0 + 1 * 4 = 4, column 2 + 1 * 4 = 6.
            TBGRA* target = pixels.data() + static_cast<size_t>(pass.YStart + passY * pass.YStep) * header.Width;
            for (int passX = 0; passX < width; ++passX)
                target[pass.XStart + passX * pass.XStep] = converter.Convert(row, passX);
            // Points at the row just unfiltered inside data, which therefore must not be resized
            // during the loop.
            prior = row;
            next = row + rowBytes;
        }
    }
    return pixels;
}
