#include "resample/lanczos_reducer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// Source rows filtered across as they arrive, kept in a ring of slots:
// output rows move down the picture, so each source row is filtered once and
// is dropped when no later output row reaches it. With four channels the
// colours are weighted by their alpha (premultiplied), so that what is
// transparent lends no colour to its neighbours.
template <int Channels>
class TFilteredRows {
public:
    TFilteredRows(int sourceWidth, const TAxisTaps& columns, int targetWidth, int slots)
        : FColumns(columns), FRowLength(static_cast<size_t>(targetWidth) * Channels),
          FSlotRow(static_cast<size_t>(slots), -1), FRows(static_cast<size_t>(slots) * FRowLength),
          FSourcePixels(static_cast<size_t>(sourceWidth) * PixelFloats)
    {
    }

    void Add(int sourceRow, const uint8_t* bytes)
    {
        const size_t slot = static_cast<size_t>(sourceRow) % FSlotRow.size();
        Filter(bytes, FRows.data() + slot * FRowLength);
        FSlotRow[slot] = sourceRow;
    }

    // A row added and not yet pushed out of the ring.
    const float* Row(int sourceRow) const
    {
        const size_t slot = static_cast<size_t>(sourceRow) % FSlotRow.size();
        return FRows.data() + slot * FRowLength;
    }

private:
    // Four floats a pixel, the fourth unused, so that one tap is one vector
    // multiply and one vector add over a whole pixel: each channel sees the
    // very operations, in the same order, that a channel on its own would.
    static constexpr size_t PixelFloats = 4;
    using TPixelFloats = float __attribute__((vector_size(PixelFloats * sizeof(float))));
    static constexpr size_t ColumnsAtOnce = 4;

    void Filter(const uint8_t* bytes, float* out)
    {
        const size_t sourceWidth = FSourcePixels.size() / PixelFloats;
        for (size_t x = 0; x < sourceWidth; ++x)
            LoadPixel(bytes + Channels * x, &FSourcePixels[PixelFloats * x]);
        const size_t width = FRowLength / Channels;
        size_t x = 0;
        for (; x + ColumnsAtOnce <= width; x += ColumnsAtOnce)
            FilterColumns<ColumnsAtOnce>(x, out);
        for (; x < width; ++x)
            FilterColumns<1>(x, out);
    }

    // Output columns X to X + N - 1. Each column's sum is its own chain of
    // additions, so filtering several at once lets the processor overlap
    // them; every column still gets its taps in order.
    template <size_t N>
    void FilterColumns(size_t x, float* out) const
    {
        const float* pixels[N];
        const float* weights[N];
        int counts[N];
        TPixelFloats sums[N] = {};
        for (size_t j = 0; j < N; ++j) {
            const int first = FColumns.First[x + j];
            counts[j] = FColumns.Count(static_cast<int>(x + j));
            // A column's taps are consecutive source pixels.
            pixels[j] = &FSourcePixels[static_cast<size_t>(FColumns.Sources[static_cast<size_t>(first)]) * PixelFloats];
            weights[j] = &FColumns.Weights[static_cast<size_t>(first)];
        }
        const int shared = *std::min_element(counts, counts + N);
        for (int k = 0; k < shared; ++k)
            for (size_t j = 0; j < N; ++j)
                sums[j] += weights[j][k] * PixelAt(pixels[j], k);
        for (size_t j = 0; j < N; ++j) {
            for (int k = shared; k < counts[j]; ++k)
                sums[j] += weights[j][k] * PixelAt(pixels[j], k);
            for (size_t c = 0; c < Channels; ++c)
                out[Channels * (x + j) + c] = sums[j][c];
        }
    }

    static TPixelFloats PixelAt(const float* pixels, int k)
    {
        TPixelFloats values;
        std::memcpy(&values, pixels + static_cast<size_t>(k) * PixelFloats, sizeof values);
        return values;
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

}  // namespace

// The reduction of one picture for one channel count: source rows go in
// top to bottom, and each output row is written as soon as its last tap has
// come.
class TRowReducerBase {
public:
    virtual ~TRowReducerBase() = default;
    virtual void TakeRow(const uint8_t* row) = 0;
};

namespace {

template <int Channels>
class TRowReducer final : public TRowReducerBase {
public:
    TRowReducer(TImageSize source, TBitmap& target)
        : FTarget(target), FColumns(AxisTaps(source.Width, target.Width())),
          FRows(AxisTaps(source.Height, target.Height())),
          // The rows one output row needs are consecutive, and later output
          // rows need later rows, so a ring as large as the widest tap set
          // suffices.
          FFiltered(source.Width, FColumns, target.Width(), std::min(source.Height, MostTaps(FRows, target.Height()))),
          FSums(static_cast<size_t>(target.Width()) * Channels)
    {
    }

    void TakeRow(const uint8_t* row) override
    {
        FFiltered.Add(FSourceRows, row);
        while (FNextOutput < FTarget.Height() && LastTap(FNextOutput) <= FSourceRows)
            WriteOutputRow(FNextOutput++);
        ++FSourceRows;
    }

private:
    int LastTap(int y) const { return FRows.Sources[static_cast<size_t>(FRows.First[static_cast<size_t>(y) + 1] - 1)]; }

    void WriteOutputRow(int y)
    {
        std::fill(FSums.begin(), FSums.end(), 0.0f);
        const int first = FRows.First[static_cast<size_t>(y)];
        for (int k = first; k < first + FRows.Count(y); ++k) {
            const float weight = FRows.Weights[static_cast<size_t>(k)];
            const float* row = FFiltered.Row(FRows.Sources[static_cast<size_t>(k)]);
            for (size_t i = 0; i < FSums.size(); ++i)
                FSums[i] += weight * row[i];
        }
        StoreRow<Channels>(FSums, FTarget.ScanLine(y));
    }

    TBitmap& FTarget;
    const TAxisTaps FColumns;
    const TAxisTaps FRows;
    TFilteredRows<Channels> FFiltered;
    std::vector<float> FSums;
    int FSourceRows = 0;
    int FNextOutput = 0;
};

}  // namespace

TLanczosRowReducer::TLanczosRowReducer(TImageSize source, TBitmap& target)
{
    if (target.Width() <= 0 || target.Height() <= 0 || source.Width <= 0 || source.Height <= 0)
        return;
    if (target.HasAlpha())
        FReducer = std::make_unique<TRowReducer<4>>(source, target);
    else
        FReducer = std::make_unique<TRowReducer<3>>(source, target);
}

TLanczosRowReducer::~TLanczosRowReducer() = default;

void TLanczosRowReducer::TakeRow(const uint8_t* row)
{
    if (FReducer)
        FReducer->TakeRow(row);
}

void ReduceWithLanczos3(const TBitmap& source, TBitmap& target)
{
    TLanczosRowReducer reducer({source.Width(), source.Height()}, target);
    for (int y = 0; y < source.Height(); ++y)
        reducer.TakeRow(source.ScanLine(y));
}
