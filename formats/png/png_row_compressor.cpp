/*
 * Builds a truecolour PNG file in memory from rows handed over one at a time. The constructor
 * writes the signature and header, WriteRow converts a row and sends it through the image data
 * writer, and Finish closes the stream and gives up the bytes. FOutput is the one target of all
 * these writes, so their order is the order of the file.
 */
#include "formats/png/png_row_compressor.h"

#include "formats/png/png_chunk_stream.h"
#include "formats/png/png_chunk_writing.h"

namespace {

// Both the filter distance and the row size follow from this: a width of 5 makes rows of 15 bytes.
constexpr size_t BytesPerPixel = 3;

// Rows that come in order cannot be interlaced, so the image is not; the
// other settings are the object's defaults.
TPNGWriteSettings RowOrderSettings()
{
    TPNGWriteSettings settings;
    settings.InterlaceKind = ikNone;
    return settings;
}

}  // namespace

TPNGRowCompressor::TPNGRowCompressor(int width, int height)
    : FWidth(width), FImageData(FOutput, RowOrderSettings(), BytesPerPixel),
      FSamples(static_cast<size_t>(width) * BytesPerPixel)
{
    WritePNGSignature(FOutput);
    WritePNGHeaderChunk(FOutput, {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8,
                                  PNGColorTypeTruecolor, ikNone});
    FImageData.StartRows(FSamples.size());
}

void TPNGRowCompressor::WriteRow(const uint8_t* bgr)
{
    static const TGammaTable Unchanged = IdentityGammaTable();
    // The rows come blue first while PNG stores red first, so they are converted into FSamples;
    // the identity table leaves the values as they are.
    PNGSamplesOf(bgr, FWidth, false, Unchanged, FSamples.data());
    FImageData.WriteRow(FSamples.data());
}

std::vector<uint8_t> TPNGRowCompressor::Finish()
{
    // Has to precede IEND, because it still writes the remaining image data to FOutput.
    FImageData.Finish();
    WritePNGChunk(FOutput, "IEND", nullptr, 0);
    return FOutput.TakeData();
}
