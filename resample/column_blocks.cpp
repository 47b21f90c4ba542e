/*
 * Filters a row of float pixels across into channel sums, eight output columns at a time. The
 * constructor turns each column's taps into blocks, which share one table of lane weights; the
 * filters then only walk that table. Blocks are handled in pairs, with a single one at the end if
 * their number is odd. Results are written in block order, so the order in which the constructor
 * stores blocks is the order of the output columns. Filter3 and Filter4 choose at run time between
 * two builds of the same template.
 */
#include "resample/column_blocks.h"

#include <algorithm>
#include <cstring>

namespace {

using TLaneFloats = float __attribute__((vector_size(TColumnBlocks::Lanes * sizeof(float))));

// Each lane's sum is a chain of additions, each waiting for the one
// before; two blocks at once keep twice as many chains under way.
template <int Channels>
__attribute__((always_inline)) inline void AddPixels(TLaneFloats (&sums)[Channels], const float* pixel,
                                                     const float* weights, int count)
{
    for (int i = 0; i < count; ++i, pixel += Channels, weights += TColumnBlocks::Lanes) {
        TLaneFloats laneWeights;
        // Copied rather than read through a vector pointer, because the weights come from a plain
        // float array that need not be aligned for a whole vector.
        std::memcpy(&laneWeights, weights, sizeof laneWeights);
        for (int c = 0; c < Channels; ++c)
            sums[c] += laneWeights * pixel[c];
    }
}

template <int Channels>
__attribute__((always_inline)) inline void AddPixelsOfTwo(TLaneFloats (&first)[Channels],
                                                          TLaneFloats (&second)[Channels], const float* firstPixel,
                                                          const float* secondPixel, const float* firstWeights,
                                                          const float* secondWeights, int count)
{
    // Both blocks advance together, so count must not exceed the shorter of the two spans.
    for (int i = 0; i < count; ++i) {
        TLaneFloats weights[2];
        std::memcpy(&weights[0], firstWeights + static_cast<size_t>(i) * TColumnBlocks::Lanes, sizeof weights[0]);
        std::memcpy(&weights[1], secondWeights + static_cast<size_t>(i) * TColumnBlocks::Lanes, sizeof weights[1]);
        for (int c = 0; c < Channels; ++c) {
            first[c] += weights[0] * firstPixel[static_cast<size_t>(i) * Channels + static_cast<size_t>(c)];
            second[c] += weights[1] * secondPixel[static_cast<size_t>(i) * Channels + static_cast<size_t>(c)];
        }
    }
}

}  // namespace

TColumnBlocks::TColumnBlocks(const TAxisTaps& columns, int targetWidth)
{
    // A target width of 20 gives blocks of 8, 8 and 4 columns.
    for (int first = 0; first < targetWidth; first += static_cast<int>(Lanes)) {
        const int count = std::min(static_cast<int>(Lanes), targetWidth - first);
        // The span starts at the first column's first source, so no later column of the block may
        // have a tap further left: its pixel index below would be negative. The table's size
        // before it grows is this block's offset; an offset stays valid when the vector moves its
        // memory.
        TBlock block{columns.FirstSource(first), 0, FWeights.size(), count};
        int end = block.FirstSource;
        for (int lane = 0; lane < count; ++lane)
            end = std::max(end, columns.LastSource(first + lane) + 1);
        block.Sources = end - block.FirstSource;
        // The zeros stand for pixels that are not a column's taps, and for the unused lanes of a
        // narrow last block.
        FWeights.resize(FWeights.size() + static_cast<size_t>(block.Sources) * Lanes, 0.0f);
        for (int lane = 0; lane < count; ++lane) {
            const int column = first + lane;
            const int taps = columns.Count(column);
            for (int k = 0; k < taps; ++k) {
                const size_t tap = static_cast<size_t>(columns.First[static_cast<size_t>(column)] + k);
                // With a span starting at source 10, lane 3's tap on source 12 is pixel 2 and
                // lands 2 * 8 + 3 = 19 floats into the block's weights. Weights are assigned, not
                // added, so a column's taps must name distinct sources.
                const int pixel = columns.Sources[tap] - block.FirstSource;
                FWeights[block.Weights + static_cast<size_t>(pixel) * Lanes + static_cast<size_t>(lane)] =
                    columns.Weights[tap];
            }
        }
        FBlocks.push_back(block);
    }
}

// Written once and compiled for processors with and without AVX, which
// holds a whole block in one register; neither uses fused multiply-adds,
// whose single rounding would change the sums.
template <int Channels>
__attribute__((always_inline)) inline void TColumnBlocks::Filter(const float* pixels, float* out) const
{
    const auto pixelOf = [&](const TBlock& block) { return pixels + static_cast<size_t>(block.FirstSource) * Channels; };
    const auto weightsOf = [&](const TBlock& block) { return FWeights.data() + block.Weights; };
    // Unused lanes are not written, so out needs room for the real columns only. The pointer is
    // captured by reference and moves on with each call, so blocks must be stored in rising order.
    const auto store = [&](const TBlock& block, const TLaneFloats (&sums)[Channels]) {
        for (int lane = 0; lane < block.Columns; ++lane, out += Channels)
            for (int c = 0; c < Channels; ++c)
                out[c] = sums[c][lane];
    };
    size_t b = 0;
    for (; b + 1 < FBlocks.size(); b += 2) {
        const TBlock& one = FBlocks[b];
        const TBlock& two = FBlocks[b + 1];
        TLaneFloats first[Channels] = {};
        TLaneFloats second[Channels] = {};
        // Spans of 10 and 13 pixels run 10 together; then the first AddPixels has nothing left and
        // the second adds the last 3. Each column still gets its pixels from left to right, which
        // matters because float sums depend on their order.
        const int shared = std::min(one.Sources, two.Sources);
        AddPixelsOfTwo<Channels>(first, second, pixelOf(one), pixelOf(two), weightsOf(one), weightsOf(two), shared);
        const size_t done = static_cast<size_t>(shared);
        AddPixels<Channels>(first, pixelOf(one) + done * Channels, weightsOf(one) + done * Lanes, one.Sources - shared);
        AddPixels<Channels>(second, pixelOf(two) + done * Channels, weightsOf(two) + done * Lanes, two.Sources - shared);
        store(one, first);
        store(two, second);
    }
    if (b < FBlocks.size()) {
        TLaneFloats sums[Channels] = {};
        AddPixels<Channels>(sums, pixelOf(FBlocks[b]), weightsOf(FBlocks[b]), FBlocks[b].Sources);
        store(FBlocks[b], sums);
    }
}

namespace {

// One register holds a block where the processor has AVX.
bool HasAVX()
{
    // The processor is asked once; later calls read the kept answer.
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}

}  // namespace

// Filter is inlined here and so compiled with AVX instructions. Call this only after HasAVX has
// answered true.
__attribute__((target("avx"))) void TColumnBlocks::Filter3WithAVX(const float* pixels, float* out) const
{
    Filter<3>(pixels, out);
}

__attribute__((target("avx"))) void TColumnBlocks::Filter4WithAVX(const float* pixels, float* out) const
{
    Filter<4>(pixels, out);
}

void TColumnBlocks::Filter3(const float* pixels, float* out) const
{
    if (HasAVX())
        return Filter3WithAVX(pixels, out);
    Filter<3>(pixels, out);
}

void TColumnBlocks::Filter4(const float* pixels, float* out) const
{
    if (HasAVX())
        return Filter4WithAVX(pixels, out);
    Filter<4>(pixels, out);
}
