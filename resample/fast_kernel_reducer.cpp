/*
 * Computes a grid of kernel samples in two integer passes: raster rows are filtered across into
 * channel sums for each output column, then each output row weighs the filtered rows together.
 * Column taps are worked out once, in the constructor, and row taps in each SampleRow. SampleRow
 * gets its rows through FilteredRow, which calls FilterRow only when the ring does not hold the
 * row. The ring and the totals are shared by all calls, so one reducer cannot serve two threads at
 * once.
 */
#include "resample/fast_kernel_reducer.h"

#include <algorithm>

#include "platform/exceptions.h"
#include "resample/bitmap32.h"
#include "resample/kernel_resampler.h"

namespace {

using TChannelValues = std::array<int32_t, 4>;  // blue, green, red, alpha

TChannelValues ChannelsOf(TColor32 c)
{
    return {BlueComponent(c), GreenComponent(c), RedComponent(c), AlphaComponent(c)};
}

}  // namespace

// Raster and kernel are held by reference and must outlive the reducer; clip rectangle, outer
// colour and raster size are copies taken here.
TFastKernelReducer::TFastKernelReducer(const TKernelResampler& resampler, std::vector<float> columns,
                                       std::vector<float> rows)
    : FRaster(resampler.Raster()),
      FKernel(resampler.Kernel()),
      FClip(resampler.SamplingClipRect()),
      FOuterColor(resampler.SamplingOuterColor()),
      FRasterWidth(FRaster.Width()),
      FRasterHeight(FRaster.Height()),
      FRowPositions(std::move(rows))
{
    FColumns.reserve(columns.size());
    for (const float x : columns)
        FColumns.push_back(ColumnTapsFrom(KernelTaps(FKernel, x, FClip.Left, FClip.Right)));
    // No raster row is -1, so the first request for any slot filters its row.
    FRingRow.fill(-1);
    FRing.resize(RingRows * FColumns.size() * Channels);
    FTotals.resize(FColumns.size() * Channels);
}

TFastKernelReducer::TColumnTaps TFastKernelReducer::ColumnTapsFrom(const std::optional<TKernelTaps>& taps)
{
    TColumnTaps column;
    if (!taps)
        return column;
    column.Outside = false;
    column.First = taps->Centre + taps->Low;
    // Zero is possible: a kernel of radius 0 centred on the clip's right end has Low 0 and High
    // -1.
    column.Count = std::max(taps->High - taps->Low + 1, 0);
    // With radius 3, Low -1 and High 3, offsets -3 and -2 go to OuterWeight and offset -1 becomes
    // index 0. Inside weights and OuterWeight together still make 256.
    for (int i = -taps->Radius; i <= taps->Radius; ++i) {
        if (i >= taps->Low && i <= taps->High)
            column.Weights[static_cast<size_t>(i - taps->Low)] = taps->Weight(i);
        else
            column.OuterWeight += taps->Weight(i);
    }
    return column;
}

void TFastKernelReducer::FilterRow(int rasterRow, int32_t* filtered) const
{
    const TColor32* pixels = FRaster.RowAddress(rasterRow);
    const TChannelValues outer = ChannelsOf(FOuterColor);
    for (const TColumnTaps& column : FColumns) {
        TChannelValues sums{};
        if (!column.Outside) {
            for (size_t channel = 0; channel < Channels; ++channel)
                sums[channel] = column.OuterWeight * outer[channel];
            for (int k = 0; k < column.Count; ++k) {
                const TChannelValues pixel = ChannelsOf(pixels[column.First + k]);
                const int32_t weight = column.Weights[static_cast<size_t>(k)];
                for (size_t channel = 0; channel < Channels; ++channel)
                    sums[channel] += weight * pixel[channel];
            }
        }
        // Outside columns store zeros, which keeps the output in step with the columns; SampleRow
        // gives them the outer colour without reading their totals.
        filtered = std::copy(sums.begin(), sums.end(), filtered);
    }
}

const int32_t* TFastKernelReducer::FilteredRow(int rasterRow)
{
    // An output row needs at most 9 neighbouring raster rows, and the ring has 9 slots, so they
    // never displace one another. Row 20 takes slot 2, where row 11 was.
    const int slot = rasterRow % RingRows;
    int32_t* filtered = FRing.data() + static_cast<size_t>(slot) * FColumns.size() * Channels;
    if (FRingRow[static_cast<size_t>(slot)] != rasterRow) {
        FilterRow(rasterRow, filtered);
        FRingRow[static_cast<size_t>(slot)] = rasterRow;
    }
    return filtered;
}

void TFastKernelReducer::SampleRow(int y, TColor32* out)
{
    // The taps were cut to the former size and could point outside the resized pixels.
    if (FRaster.Width() != FRasterWidth || FRaster.Height() != FRasterHeight)
        throw EInvalidOperation("The raster changed its size while it was being sampled");
    const std::optional<TKernelTaps> rows =
        KernelTaps(FKernel, FRowPositions.at(static_cast<size_t>(y)), FClip.Top, FClip.Bottom);
    if (!rows) {
        std::fill_n(out, FColumns.size(), FOuterColor);
        return;
    }

    // Rows beyond the edges hold the outer colour under every column tap,
    // whose weights sum to 256.
    int32_t outerRowWeight = 0;
    for (int j = -rows->Radius; j <= rows->Radius; ++j)
        if (j < rows->Low || j > rows->High)
            outerRowWeight += rows->Weight(j);
    const TChannelValues outer = ChannelsOf(FOuterColor);
    // The factor 256 replaces the column pass for these rows. An outer row weight of 64 and a
    // channel of 200 give 64 * 256 * 200 = 3276800, which the final shift by 16 turns into 50.
    for (size_t i = 0; i < FTotals.size(); ++i)
        FTotals[i] = outerRowWeight * 256 * outer[i % Channels];

    for (int j = rows->Low; j <= rows->High; ++j) {
        const int32_t weight = rows->Weight(j);
        // Skipping a row without weight also saves filtering it, and cannot change the totals.
        if (weight == 0)
            continue;
        const int32_t* filtered = FilteredRow(rows->Centre + j);
        for (size_t i = 0; i < FTotals.size(); ++i)
            FTotals[i] += weight * filtered[i];
    }

    for (size_t x = 0; x < FColumns.size(); ++x)
        out[x] = FColumns[x].Outside ? FOuterColor : ColorFromTotals(FTotals.data() + x * Channels);
}
