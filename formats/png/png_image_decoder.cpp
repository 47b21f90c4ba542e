/*
 * Decodes a PNG held in memory into BGRA pixels. DecodePngImage walks the chunks after the header,
 * collects palette and transparency in a TPngColours, and at the first IDAT chunk lets DecodeRows
 * fill the pixels through a TPixelConverter. The colours must therefore be known before the image
 * data begins. ReadPngHeader stops after the header, with the same size check. Faults are raised
 * through RaisePngFault, so a returned image has had its rows read completely.
 */
#include "formats/png/png_image_decoder.h"

#include <memory>
#include <optional>
#include <string>

#include "formats/png/png_colours.h"
#include "formats/png/png_image_data_inflating.h"
#include "formats/png/png_scanlines.h"
#include "platform/streams.h"

namespace {

// Stretches a sample so that the largest value of its depth becomes 255: at depth 2 a sample of 2
// gives 2 * 255 / 3 = 170, at depth 8 it stays as it is. At depth 16 the high byte is kept.
uint8_t ScaleTo8Bits(unsigned sample, int depth)
{
    if (depth == 16)
        return static_cast<uint8_t>(sample >> 8);
    return static_cast<uint8_t>(sample * 255 / ((1u << depth) - 1));
}

// Keeps references only, so the header and the colours have to outlive it.
class TPixelConverter {
public:
    TPixelConverter(const TPngHeader& header, const TPngColours& colours) : FHeader(header), FColours(colours) {}

    TBGRA Convert(const uint8_t* row, int x) const
    {
        // Counted in samples, not bytes, so depths below 8 work too: pixel 5 of an RGB row starts
        // at sample 15.
        const size_t first = static_cast<size_t>(x) * FHeader.Channels();
        auto sample = [&](size_t channel) { return PngSample(row, first + channel, FHeader.BitDepth); };
        // The key is matched against the row itself, before scaling, since different 16-bit
        // samples can become the same 8-bit value. A key pixel gets coverage 0; the types with an
        // alpha channel do not use this value.
        const uint8_t keyAlpha = FColours.IsKey(FHeader, row, x) ? 0 : 255;
        switch (FHeader.ColourType) {
        case TPngColourType::Palette: return PaletteColour(sample(0));
        case TPngColourType::Gray: return Gray(sample(0), keyAlpha);
        case TPngColourType::GrayAlpha: return Gray(sample(0), Eight(sample(1)));
        case TPngColourType::RGB: return Colour(sample(0), sample(1), sample(2), keyAlpha);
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

    TBGRA PaletteColour(unsigned index) const
    {
        // A palette may hold fewer colours than the bit depth can address, so the index is checked
        // before it is used to reach into the palette.
        if (index >= FColours.PaletteEntries())
            RaisePngFault(TPngFault::Palette, "a pixel refers to colour " + std::to_string(index) + " beyond the palette");
        const uint8_t* rgb = FColours.Palette.data() + 3 * index;
        return {rgb[2], rgb[1], rgb[0], FColours.AlphaOf(index)};
    }

    const TPngHeader& FHeader;
    const TPngColours& FColours;
};

TPngHeader ReadIconPngHeader(TPngChunkReader& chunks)
{
    const TPngHeader header = ReadPngHeaderChunk(chunks);
    // Checked before any pixels are allocated, which limits an image to 4096 x 4096 = 16,777,216
    // of them.
    if (header.Width > MaxPngSide || header.Height > MaxPngSide)
        RaisePngFault(TPngFault::NotPng, "the image size " + std::to_string(header.Width) + " x " +
                                             std::to_string(header.Height) + " is out of range");
    return header;
}

// Decodes the rows at the first IDAT chunk; answers whether a chunk follows.
bool DecodeRows(TPngChunkReader& chunks, const TPngHeader& header, const TPngColours& colours,
                std::vector<TBGRA>& pixels)
{
    if (header.ColourType == TPngColourType::Palette && colours.Palette.empty())
        RaisePngFault(TPngFault::Palette, "the palette is missing");
    pixels.resize(static_cast<size_t>(header.Width) * header.Height);
    const TPixelConverter converter(header, colours);
    TPngImageData data(chunks);
    const TPngRowsRead read = ReadPngRows(header, data, [&](const TPngRow& row) {
        // An interlaced pass delivers its pixels side by side; start and step spread them over
        // their places in the full row. With XStart 4 and XStep 8, pixels 0 and 1 go to columns 4
        // and 12.
        TBGRA* target = pixels.data() + static_cast<size_t>(row.Y) * header.Width;
        for (int i = 0; i < row.Pixels; ++i)
            target[row.Pass.XStart + i * row.Pass.XStep] = converter.Convert(row.Samples, i);
    });
    if (!read.Complete)
        RaisePngFault(TPngFault::ExtraData, "the image data is incomplete");
    // Leaves the reader at the header after the IDAT run, if there is one.
    return data.SkipRest();
}

}  // namespace

TPngHeader ReadPngHeader(std::span<const uint8_t> data)
{
    TMemoryStream stream(std::vector<uint8_t>(data.begin(), data.end()));
    TPngChunkReader chunks(stream);
    return ReadIconPngHeader(chunks);
}

TPngImage DecodePngImage(std::span<const uint8_t> data)
{
    TMemoryStream stream(std::vector<uint8_t>(data.begin(), data.end()));
    TPngChunkReader chunks(stream);
    TPngImage image{ReadIconPngHeader(chunks), {}};
    TPngColours colours;
    bool more = chunks.NextHeader();
    while (more && !chunks.Is("IEND")) {
        // Filled pixels mark the image data as done. An IDAT chunk that turns up later, after some
        // other chunk, falls through to the tests below and is refused there if Critical holds for
        // it.
        if (chunks.Is("IDAT") && image.Pixels.empty()) {
            more = DecodeRows(chunks, image.Header, colours, image.Pixels);
            // DecodeRows has already read the next header; calling NextHeader here as well would
            // step over a chunk.
            continue;
        }
        if (chunks.Is("PLTE"))
            ReadPngPalette(image.Header, chunks.ReadData(), colours);
        else if (chunks.Is("tRNS"))
            ReadPngTransparency(image.Header, chunks.ReadData(), colours);
        else if (chunks.Critical())
            RaisePngFault(TPngFault::CriticalChunk, "unexpected chunk " + chunks.TypeName());
        else
            chunks.SkipData();
        more = chunks.NextHeader();
    }
    if (!more)
        RaisePngFault(TPngFault::ChunkLength, "the data ends before the IEND chunk");
    // Reached when IEND comes without any IDAT chunk before it.
    if (image.Pixels.empty())
        RaisePngFault(TPngFault::ExtraData, "the image data is incomplete");
    return image;
}
