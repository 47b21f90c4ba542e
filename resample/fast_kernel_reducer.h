#pragma once
// A whole grid of kernel samples at once, with exactly the colours that
// TKernelResampler::SampleAtFloat gives one by one.
//
// A sample's column taps depend only on its column and its row taps only on
// its row, and all sums are integers, so the order of summing is free: each
// source row is filtered across once per grid (one sum per output column and
// channel), and an output row sums the few filtered rows it needs. Filtered
// rows are kept in a small ring, so memory stays a few rows of the output
// width whatever the picture's height.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "resample/color32.h"
#include "resample/kernel_taps.h"

class TBitmap32;
class TKernelResampler;

class TFastKernelReducer {
public:
    // Samples Resampler's raster at every (Columns[x], Rows[y]). The
    // resampler's series of samples must have begun, and the raster must keep
    // its size while the reducer lives.
    TFastKernelReducer(const TKernelResampler& resampler, std::vector<float> columns, std::vector<float> rows);

    int Width() const { return static_cast<int>(FColumns.size()); }
    int Height() const { return static_cast<int>(FRowPositions.size()); }

    // The Width() colours of grid row Y. Rows in rising order are fastest;
    // any order gives the same colours.
    void SampleRow(int y, TColor32* out);

private:
    // The taps of one output column that fall on the raster.
    struct TColumnTaps {
        bool Outside = true;  // the centre lies beyond the raster: the outer colour
        int First = 0;        // raster column of the first inside tap
        int Count = 0;
        int32_t OuterWeight = 0;  // the weights of the taps beyond the edges
        TTapWeights Weights{};    // of the inside taps, from index 0
    };
    static constexpr int RingRows = 2 * MaxTapRadius + 1;
    static constexpr int Channels = 4;

    static TColumnTaps ColumnTapsFrom(const std::optional<TKernelTaps>& taps);
    const int32_t* FilteredRow(int rasterRow);
    void FilterRow(int rasterRow, int32_t* filtered) const;

    const TBitmap32& FRaster;
    const TCustomKernel& FKernel;
    const TRect FClip;
    const TColor32 FOuterColor;
    const int FRasterWidth;
    const int FRasterHeight;
    std::vector<float> FRowPositions;
    std::vector<TColumnTaps> FColumns;
    std::array<int, RingRows> FRingRow;  // the raster row each ring slot holds, -1 for none
    std::vector<int32_t> FRing;          // RingRows x Width x Channels
    std::vector<int32_t> FTotals;        // Width x Channels
};
