#include "resample/lanczos_reducer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/bitmap.h"

namespace {

constexpr double Lobes = 3.0;

double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double pix = std::numbers::pi * x;
    return std::sin(pix) / pix;
}

double Lanczos3(double t)
{
    return std::abs(t) < Lobes ? Sinc(t) * Sinc(t / Lobes) : 0.0;
}

// The taps of every output position along one axis, edge pixels standing in
// for those beyond the picture; weights sum to 1.
struct TAxisTaps {
    std::vector<int> First;     // per output: index of its first tap in Sources and Weights
    std::vector<int> Sources;   // source index of each tap
    std::vector<float> Weights;

    int Count(int output) const { return First[static_cast<size_t>(output) + 1] - First[static_cast<size_t>(output)]; }
};

TAxisTaps AxisTaps(int sourceSize, int targetSize)
{
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const double reach = Lobes * scale;
    TAxisTaps taps;
    taps.First.reserve(static_cast<size_t>(targetSize) + 1);
    for (int x = 0; x < targetSize; ++x) {
        taps.First.push_back(static_cast<int>(taps.Sources.size()));
        const double centre = (x + 0.5) * scale - 0.5;
        const int low = static_cast<int>(std::floor(centre - reach)) + 1;
        const int high = static_cast<int>(std::ceil(centre + reach)) - 1;
        std::vector<double> weights;
        double sum = 0.0;
        for (int i = low; i <= high; ++i) {
            const double weight = Lanczos3((i - centre) / scale);
            weights.push_back(weight);
            sum += weight;
        }
        // Taps beyond an edge add to the edge pixel's weight.
        const size_t first = taps.Sources.size();
        for (int i = low; i <= high; ++i) {
            const int source = std::clamp(i, 0, sourceSize - 1);
            const float weight = static_cast<float>(weights[static_cast<size_t>(i - low)] / sum);
            if (taps.Sources.size() > first && taps.Sources.back() == source)
                taps.Weights.back() += weight;
            else {
                taps.Sources.push_back(source);
                taps.Weights.push_back(weight);
            }
        }
    }
    taps.First.push_back(static_cast<int>(taps.Sources.size()));
    return taps;
}

// Source rows filtered across, kept in a ring of slots: output rows move
// down the picture, so each source row is filtered once. With four channels
// the colours are weighted by their alpha (premultiplied), so that what is
// transparent lends no colour to its neighbours.
template <int Channels>
class TFilteredRows {
public:
    TFilteredRows(const TBitmap& source, const TAxisTaps& columns, int targetWidth, int slots)
        : FSource(source), FColumns(columns), FRowLength(static_cast<size_t>(targetWidth) * Channels),
          FSlotRow(static_cast<size_t>(slots), -1), FRows(static_cast<size_t>(slots) * FRowLength),
          FSourcePixels(static_cast<size_t>(source.Width()) * PixelFloats)
    {
    }

    const float* Row(int sourceRow)
    {
        const size_t slot = static_cast<size_t>(sourceRow) % FSlotRow.size();
        float* row = FRows.data() + slot * FRowLength;
        if (FSlotRow[slot] != sourceRow) {
            Filter(sourceRow, row);
            FSlotRow[slot] = sourceRow;
        }
        return row;
    }

private:
    // Four floats a pixel, the fourth unused, so that one tap is one vector
    // multiply-add over a whole pixel.
    static constexpr size_t PixelFloats = 4;

    void Filter(int sourceRow, float* out)
    {
        const uint8_t* bytes = FSource.ScanLine(sourceRow);
        const size_t sourceWidth = FSourcePixels.size() / PixelFloats;
        for (size_t x = 0; x < sourceWidth; ++x)
            LoadPixel(bytes + Channels * x, &FSourcePixels[PixelFloats * x]);
        const size_t width = FRowLength / Channels;
        for (size_t x = 0; x < width; ++x) {
            const int first = FColumns.First[x];
            const int count = FColumns.Count(static_cast<int>(x));
            // A column's taps are consecutive source pixels.
            const float* pixel = &FSourcePixels[static_cast<size_t>(FColumns.Sources[static_cast<size_t>(first)]) * PixelFloats];
            const float* weights = &FColumns.Weights[static_cast<size_t>(first)];
            float sum[PixelFloats] = {};
            for (int k = 0; k < count; ++k, pixel += PixelFloats)
                for (size_t c = 0; c < PixelFloats; ++c)
                    sum[c] += weights[k] * pixel[c];
            for (size_t c = 0; c < Channels; ++c)
                out[Channels * x + c] = sum[c];
        }
    }

    static void LoadPixel(const uint8_t* bytes, float* pixel)
    {
        if constexpr (Channels == 4) {
            const float coverage = bytes[3] / 255.0f;
            for (size_t c = 0; c < 3; ++c)
                pixel[c] = bytes[c] * coverage;
            pixel[3] = bytes[3];
        } else {
            for (size_t c = 0; c < PixelFloats; ++c)
                pixel[c] = c < Channels ? bytes[c] : 0.0f;
        }
    }

    const TBitmap& FSource;
    const TAxisTaps& FColumns;
    size_t FRowLength;
    std::vector<int> FSlotRow;
    std::vector<float> FRows;
    std::vector<float> FSourcePixels;
};

// Rounds half up and clamps; written without library calls so that the
// loop over a row vectorises.
uint8_t ToByte(float value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

int MostTaps(const TAxisTaps& taps, int size)
{
    int most = 1;
    for (int i = 0; i < size; ++i)
        most = std::max(most, taps.Count(i));
    return most;
}

// Row of filtered sums into bytes; with alpha, colours come back out of
// their premultiplied form.
template <int Channels>
void StoreRow(const std::vector<float>& sums, uint8_t* out)
{
    if constexpr (Channels == 4) {
        for (size_t i = 0; i < sums.size(); i += 4) {
            const float coverage = std::clamp(sums[i + 3], 0.0f, 255.0f);
            const float unpremultiply = coverage > 0.0f ? 255.0f / coverage : 0.0f;
            for (size_t c = 0; c < 3; ++c)
                out[i + c] = ToByte(sums[i + c] * unpremultiply);
            out[i + 3] = ToByte(coverage);
        }
    } else {
        for (size_t i = 0; i < sums.size(); ++i)
            out[i] = ToByte(sums[i]);
    }
}

template <int Channels>
void Reduce(const TBitmap& source, TBitmap& target)
{
    const int width = target.Width();
    const int height = target.Height();
    const TAxisTaps columns = AxisTaps(source.Width(), width);
    const TAxisTaps rows = AxisTaps(source.Height(), height);
    // The rows one output row needs are consecutive, and later output rows
    // need later rows, so a ring as large as the widest tap set suffices.
    TFilteredRows<Channels> filtered(source, columns, width, std::min(source.Height(), MostTaps(rows, height)));
    const size_t rowLength = static_cast<size_t>(width) * Channels;
    std::vector<float> sums(rowLength);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        const int first = rows.First[static_cast<size_t>(y)];
        for (int k = first; k < first + rows.Count(y); ++k) {
            const float weight = rows.Weights[static_cast<size_t>(k)];
            const float* row = filtered.Row(rows.Sources[static_cast<size_t>(k)]);
            for (size_t i = 0; i < rowLength; ++i)
                sums[i] += weight * row[i];
        }
        StoreRow<Channels>(sums, target.ScanLine(y));
    }
}

}  // namespace

void ReduceWithLanczos3(const TBitmap& source, TBitmap& target)
{
    if (target.Width() <= 0 || target.Height() <= 0 || source.Width() <= 0 || source.Height() <= 0)
        return;
    if (source.HasAlpha())
        Reduce<4>(source, target);
    else
        Reduce<3>(source, target);
}
