/*
 * Writes a whole GIF file into memory while rows arrive. The constructor puts out everything that
 * precedes the pixels, each row is then mapped to indices and handed to the encoder, and finishing
 * closes the compressed data and appends the trailer. The number of rows must match the height
 * given at the start, as the descriptor is already written by then.
 */
#include "formats/gif/gif_row_compressor.h"

#include "formats/gif/gif_dither.h"
#include "formats/gif/gif_header.h"
#include "formats/gif/gif_palette_reduction.h"
#include "formats/gif/gif_sub_image.h"

// The reduction this compressor makes.
static_assert(GIFDefaultPaletteReduction == prWebCube && GIFDefaultErrorDiffusion == edNone &&
              GIFDefaultFrameEncoding == feLZW);

// The ditherer takes the lookup, and the shown row takes its size from the index row, so the order
// of the fields in the class matters; a width of 10 gives 10 indices and 30 shown bytes.
TGIFRowCompressor::TGIFRowCompressor(int width, int height)
    : FDitherer(CreateDitherer(GIFDefaultErrorDiffusion, width, FLookup)), FIndices(static_cast<size_t>(width)),
      FShown(FIndices.size() * 3)
{
    FColours.LoadPalette(PaddedPalette(MakeWebCubePalette()));
    const auto screenWidth = static_cast<uint16_t>(width);
    const auto screenHeight = static_cast<uint16_t>(height);
    // One frame with an unsorted table of its own and no extensions: 87a.
    const uint8_t screenFlags = ScreenFlagsFor(FColours.TableBits(), TGIFGlobalColorMap());
    WriteScreenDescriptor(FOutput, gv87a, {screenWidth, screenHeight, screenFlags, 0, 0});
    TImageDescriptor frame;
    frame.Width = screenWidth;
    frame.Height = screenHeight;
    frame.PackedFields = FrameFlagsFor(FColours, 0);
    WriteImageDescriptor(FOutput, frame);
    FColours.SaveToStream(FOutput);
    FEncoder.StartFrame(FOutput, FColours.TableBits(), FColours.Count());
}

// Defined here, where the ditherer's full type is known, as its unique pointer needs that to
// delete it.
TGIFRowCompressor::~TGIFRowCompressor() = default;

const uint8_t* TGIFRowCompressor::WriteRow(const uint8_t* bgr)
{
    FDitherer->MapRow(bgr, FIndices.data());
    FEncoder.WritePixels(FIndices.data(), FIndices.size());
    uint8_t* shown = FShown.data();
    for (const uint8_t index : FIndices) {
        const TGIFColor& colour = FColours[index];
        *shown++ = colour.Blue;
        *shown++ = colour.Green;
        *shown++ = colour.Red;
    }
    return FShown.data();
}

std::vector<uint8_t> TGIFRowCompressor::Finish()
{
    FEncoder.FinishFrame();
    FOutput.WriteBuffer(&GIFTrailer, 1);
    return FOutput.TakeData();
}
