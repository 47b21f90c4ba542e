#pragma once
// The two passes of the Lanczos-3 reduction over rows of 3 bytes a pixel, or
// 4 with alpha: across each source row, then down the filtered rows. With
// four channels the colours are weighted by their alpha (premultiplied), so
// that what is transparent lends no colour to its neighbours.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "resample/column_blocks.h"
#include "resample/lanczos_taps.h"

// Filters one source row across into a row of the target's width, as
// floats; const, so that several threads may filter rows at once, each with
// its own scratch.
template <int Channels>
class THorizontalFilter {
public:
    THorizontalFilter(int sourceWidth, int targetWidth)
        : FBlocks(AxisTaps(sourceWidth, targetWidth), targetWidth), FSourceWidth(static_cast<size_t>(sourceWidth)),
          FTargetWidth(static_cast<size_t>(targetWidth))
    {
    }

    size_t ResultFloats() const { return FTargetWidth * Channels; }

    void Filter(const uint8_t* bytes, float* out, std::vector<float>& scratch) const
    {
        scratch.resize(FSourceWidth * Channels);
        for (size_t x = 0; x < FSourceWidth; ++x)
            LoadPixel(bytes + Channels * x, &scratch[Channels * x]);
        if constexpr (Channels == 4)
            FBlocks.Filter4(scratch.data(), out);
        else
            FBlocks.Filter3(scratch.data(), out);
    }

private:
    static void LoadPixel(const uint8_t* bytes, float* pixel)
    {
        if constexpr (Channels == 4) {
            const float coverage = bytes[3] / 255.0f;
            for (size_t c = 0; c < 3; ++c)
                pixel[c] = bytes[c] * coverage;
            pixel[3] = bytes[3];
        } else {
            for (size_t c = 0; c < Channels; ++c)
                pixel[c] = bytes[c];
        }
    }

    const TColumnBlocks FBlocks;
    const size_t FSourceWidth;
    const size_t FTargetWidth;
};

// Sums filtered source rows, given top to bottom, into the target's rows,
// and writes each target row once its last source row came: each target
// row gets its taps in order, starting from zero. A target row's taps are
// consecutive source rows, so the target rows under way at any time are
// consecutive too, and a ring of the most that ever overlap holds them.
template <int Channels>
class TVerticalSums {
public:
    TVerticalSums(int sourceHeight, TBitmap& target)
        : FTarget(target), FRows(AxisTaps(sourceHeight, target.Height())),
          FRowFloats(static_cast<size_t>(target.Width()) * Channels), FSlots(MostOverlapping(FRows, sourceHeight)),
          FSums(FSlots * FRowFloats)
    {
    }

    void Add(const float* filtered)
    {
        const int sourceRow = FSourceRow++;
        const int outputs = FTarget.Height();
        while (FFirstOpen < outputs && FRows.LastSource(FFirstOpen) < sourceRow)
            ++FFirstOpen;
        for (int y = FFirstOpen; y < outputs && FRows.FirstSource(y) <= sourceRow; ++y) {
            // A target row's taps are consecutive source rows.
            const float weight =
                FRows.Weights[static_cast<size_t>(FRows.First[static_cast<size_t>(y)] + sourceRow - FRows.FirstSource(y))];
            float* sums = FSums.data() + static_cast<size_t>(y) % FSlots * FRowFloats;
            if (FRows.FirstSource(y) == sourceRow)
                std::fill(sums, sums + FRowFloats, 0.0f);
            for (size_t i = 0; i < FRowFloats; ++i)
                sums[i] += weight * filtered[i];
            if (FRows.LastSource(y) == sourceRow)
                StoreRow(sums, FTarget.ScanLine(y));
        }
    }

private:
    // The most target rows that one source row is a tap of.
    static size_t MostOverlapping(const TAxisTaps& rows, int sourceHeight)
    {
        const int outputs = static_cast<int>(rows.First.size()) - 1;
        size_t most = 1;
        int low = 0;
        int high = 0;
        for (int row = 0; row < sourceHeight; ++row) {
            while (low < outputs && rows.LastSource(low) < row)
                ++low;
            while (high < outputs && rows.FirstSource(high) <= row)
                ++high;
            most = std::max(most, static_cast<size_t>(std::max(high - low, 0)));
        }
        return most;
    }

    // Rounds half up and clamps; written without library calls so that the
    // loop over a row vectorises.
    static uint8_t ToByte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

    // With alpha, colours come back out of their premultiplied form.
    void StoreRow(const float* sums, uint8_t* out) const
    {
        if constexpr (Channels == 4) {
            for (size_t i = 0; i < FRowFloats; i += 4) {
                const float coverage = std::clamp(sums[i + 3], 0.0f, 255.0f);
                const float unpremultiply = coverage > 0.0f ? 255.0f / coverage : 0.0f;
                for (size_t c = 0; c < 3; ++c)
                    out[i + c] = ToByte(sums[i + c] * unpremultiply);
                out[i + 3] = ToByte(coverage);
            }
        } else {
            for (size_t i = 0; i < FRowFloats; ++i)
                out[i] = ToByte(sums[i]);
        }
    }

    TBitmap& FTarget;
    const TAxisTaps FRows;
    const size_t FRowFloats;
    const size_t FSlots;
    std::vector<float> FSums;
    int FSourceRow = 0;
    int FFirstOpen = 0;  // the first target row not yet written
};
