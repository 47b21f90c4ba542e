/*
 * Turns rows of blue, green, red bytes into palette indices, pixel by pixel through a colour
 * lookup. MapRow drives the walk and calls the virtual MapPixel and EndRow, so the error-diffusing
 * engine changes only those two steps. That engine carries errors from row to row, so one engine
 * serves one picture, its rows fed in order from the top. The lookup is held by reference and must
 * outlive the engine.
 */
#include "formats/gif/gif_dither.h"

#include <algorithm>
#include <array>
#include <vector>

#include "formats/gif/gif_color_lookup.h"
#include "formats/gif/gif_messages.h"

TDitherEngine::TDitherEngine(int width, const TColorLookup& lookup) : FLookup(lookup), FWidth(width) {}

void TDitherEngine::MapRow(const uint8_t* bgr, uint8_t* indices)
{
    for (; InRow(); NextColumn()) {
        const uint8_t* pixel = bgr + 3 * Column();
        // Written by column, so the indices lie left to right even when the row is walked
        // leftwards.
        indices[Column()] = MapPixel({pixel[2], pixel[1], pixel[0]});
    }
    EndRow();
}

uint8_t TDitherEngine::MapPixel(const TGIFColor& colour)
{
    TGIFColor mapped;
    return FLookup.MapColour(colour, mapped);
}

void TDitherEngine::EndRow()
{
    if (FDirection > 0) {
        FDirection = -1;
        FColumn = FWidth - 1;
    } else {
        FDirection = 1;
        FColumn = 0;
    }
}

namespace {

// Floyd and Steinberg's weights, in sixteenths: 7 to the next pixel of the
// walk, 3, 5 and 1 to the pixels behind, below and ahead in the next row.
class TFloydSteinbergEngine final : public TDitherEngine {
public:
    TFloydSteinbergEngine(int width, const TColorLookup& lookup)
        : TDitherEngine(width, lookup), FThisRow(Slots(width)), FNextRow(Slots(width))
    {
    }

    uint8_t MapPixel(const TGIFColor& colour) override
    {
        // One slot of margin either side spares the edges a test.
        const size_t slot = static_cast<size_t>(Column() + 1);
        const std::array<int, 3> wanted = {Corrected(colour.Red, FThisRow[slot][0]),
                                           Corrected(colour.Green, FThisRow[slot][1]),
                                           Corrected(colour.Blue, FThisRow[slot][2])};
        TGIFColor mapped;
        const uint8_t index = FLookup.MapColour(
            {static_cast<uint8_t>(wanted[0]), static_cast<uint8_t>(wanted[1]), static_cast<uint8_t>(wanted[2])},
            mapped);
        const std::array<int, 3> error = {wanted[0] - mapped.Red, wanted[1] - mapped.Green, wanted[2] - mapped.Blue};
        // At direction -1 the cast wraps round, and so does the sum, which gives slot - 1.
        const size_t ahead = slot + static_cast<size_t>(Direction());
        const size_t behind = slot - static_cast<size_t>(Direction());
        // A level of 120 mapped to 102 leaves an error of 18: 126 sixteenths go ahead, which adds
        // 126 / 16 = 7 to the next pixel. The weights sum to 16, so sharing needs no division
        // here.
        for (size_t c = 0; c < 3; ++c) {
            FThisRow[ahead][c] += error[c] * 7;
            FNextRow[behind][c] += error[c] * 3;
            FNextRow[slot][c] += error[c] * 5;
            FNextRow[ahead][c] += error[c];
        }
        return index;
    }

    void EndRow() override
    {
        // The errors gathered for the next row become current; the spent row must be zeroed or its
        // old errors would be added again.
        std::swap(FThisRow, FNextRow);
        std::fill(FNextRow.begin(), FNextRow.end(), std::array<int, 3>{});
        TDitherEngine::EndRow();
    }

private:
    using TErrors = std::vector<std::array<int, 3>>;  // sixteenths of a level

    static TErrors Slots(int width) { return TErrors(static_cast<size_t>(width) + 2); }

    static int Corrected(uint8_t level, int sixteenths)
    {
        return std::clamp(level + sixteenths / 16, 0, 255);
    }

    TErrors FThisRow;
    TErrors FNextRow;
};

}  // namespace

std::unique_ptr<TDitherEngine> CreateDitherer(TErrorDiffusion diffusion, int width, const TColorLookup& lookup)
{
    if (diffusion == edFloydSteinberg)
        return std::make_unique<TFloydSteinbergEngine>(width, lookup);
    if (diffusion != edNone)
        throw GIFException(SGIFDiffusionNotAvailable);
    return std::make_unique<TDitherEngine>(width, lookup);
}
