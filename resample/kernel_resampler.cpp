/*
 * Samples a raster at one position by weighing the pixels around it with integer taps in both
 * directions. SampleAtFloat takes the column and row taps, sums the pixels on the raster, adds the
 * outer colour for taps beyond it and scales the totals back to bytes. It relies on BeginSampling
 * for the clip rectangle and outer colour. The resampler observes its kernel, so a change of the
 * kernel calls the resampler's Changed.
 */
#include "resample/kernel_resampler.h"

#include "resample/bitmap32.h"
#include "resample/kernel_taps.h"

namespace {

using TChannelTotals = std::array<int32_t, 4>;  // blue, green, red, alpha

// Adds Weight x each channel of C.
void AddWeighted(TChannelTotals& totals, int32_t weight, TColor32 c)
{
    // Shifts of 0, 8, 16 and 24 pick blue, green, red and alpha. The cast keeps the product
    // signed, since weights can be negative.
    for (int channel = 0; channel < 4; ++channel)
        totals[static_cast<size_t>(channel)] += weight * static_cast<int32_t>((c >> (8 * channel)) & 0xFF);
}

// The taps on the raster, row by row.
void AddPixelTaps(const TBitmap32& raster, const TKernelTaps& columns, const TKernelTaps& rows,
                  TChannelTotals& totals)
{
    // Each row is summed with the column weights first and multiplied by its row weight once,
    // which equals weighing every pixel by both.
    for (int j = rows.Low; j <= rows.High; ++j) {
        if (rows.Weight(j) == 0)
            continue;
        const TColor32* row = raster.RowAddress(rows.Centre + j);
        TChannelTotals rowSums{};
        for (int i = columns.Low; i <= columns.High; ++i)
            AddWeighted(rowSums, columns.Weight(i), row[columns.Centre + i]);
        for (size_t channel = 0; channel < 4; ++channel)
            totals[channel] += rowSums[channel] * rows.Weight(j);
    }
}

// The taps beyond the raster's edges, each with the outer colour.
void AddOuterTaps(TColor32 outer, const TKernelTaps& columns, const TKernelTaps& rows, TChannelTotals& totals)
{
    // Visits exactly the taps that AddPixelTaps leaves out, so the weights of both add up to 256 *
    // 256. With radius 1 and Low 0 in both directions, 4 of the 9 taps lie on the raster and 5 are
    // added here.
    for (int j = -rows.Radius; j <= rows.Radius; ++j) {
        if (rows.Weight(j) == 0)
            continue;
        const bool rowOutside = j < rows.Low || j > rows.High;
        TChannelTotals rowSums{};
        for (int i = -columns.Radius; i <= columns.Radius; ++i)
            if (rowOutside || i < columns.Low || i > columns.High)
                AddWeighted(rowSums, columns.Weight(i), outer);
        for (size_t channel = 0; channel < 4; ++channel)
            totals[channel] += rowSums[channel] * rows.Weight(j);
    }
}

}  // namespace

TKernelResampler::TKernelResampler(TBitmap32& raster)
    : TBitmap32Resampler(raster), FKernel(std::make_unique<TBoxKernel>())
{
    FKernel->SetObserver(this);
}

void TKernelResampler::SetKernel(std::unique_ptr<TCustomKernel> kernel)
{
    if (!kernel)
        return;
    // The former kernel is destroyed here, and references obtained from Kernel() end with it. The
    // new one needs its own observer.
    FKernel = std::move(kernel);
    FKernel->SetObserver(this);
    Changed();
}

void TKernelResampler::BeginSampling()
{
    TBitmap32Resampler::BeginSampling();
    FOuterColor = Raster().OuterColor();
}

TColor32 TKernelResampler::SampleAtFloat(float x, float y)
{
    const TRect clip = SamplingClipRect();
    const std::optional<TKernelTaps> columns = KernelTaps(*FKernel, x, clip.Left, clip.Right);
    const std::optional<TKernelTaps> rows = KernelTaps(*FKernel, y, clip.Top, clip.Bottom);
    if (!columns || !rows)
        return FOuterColor;
    TChannelTotals totals{};
    AddPixelTaps(Raster(), *columns, *rows, totals);
    // Away from the edges no tap is clipped, and the second pass would add nothing.
    if (columns->Clipped() || rows->Clipped())
        AddOuterTaps(FOuterColor, *columns, *rows, totals);
    return ColorFromTotals(totals.data());
}

TKernelResampler& AttachKernelResampler(TBitmap32& raster, std::unique_ptr<TCustomKernel> kernel)
{
    auto resampler = std::make_unique<TKernelResampler>(raster);
    resampler->SetKernel(std::move(kernel));
    // Taken before the move, which leaves the pointer empty; the object itself stays where it is.
    TKernelResampler& attached = *resampler;
    raster.SetResampler(std::move(resampler));
    return attached;
}
