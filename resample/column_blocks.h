#pragma once
// The horizontal pass of the reduction in blocks of output columns, one
// vector lane a column, so that each source pixel is loaded once per block
// and weighs on every column of the block at once.
//
// A block's weights are laid out per source pixel of its span, one weight a
// lane: the column's tap weight where the pixel is one of its taps, and 0
// elsewhere. Adding 0 x pixel leaves a sum as it was (sums start at +0 and
// pixels are not negative), so every column still gets exactly its own taps,
// in order, with the very multiplications and additions of a column filtered
// on its own.
#include <cstddef>
#include <vector>

#include "resample/lanczos_taps.h"

class TColumnBlocks {
public:
    static constexpr size_t Lanes = 8;

    TColumnBlocks(const TAxisTaps& columns, int targetWidth);

    // Pixels: Channels floats a source pixel. Out: Channels floats an
    // output column, as the channels' sums of each column.
    void Filter3(const float* pixels, float* out) const;
    void Filter4(const float* pixels, float* out) const;

private:
    struct TBlock {
        int FirstSource;  // the span's first source pixel
        int Sources;      // the span's length in source pixels
        size_t Weights;   // offset of the first pixel's lane weights
        int Columns;      // output columns in the block, at most Lanes
    };

    template <int Channels>
    void Filter(const float* pixels, float* out) const;
    void Filter3WithAVX(const float* pixels, float* out) const;
    void Filter4WithAVX(const float* pixels, float* out) const;

    std::vector<TBlock> FBlocks;
    std::vector<float> FWeights;
};
