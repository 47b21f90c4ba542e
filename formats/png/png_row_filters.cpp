/*
 * Filters each row against the one before it and picks which filtered version to store.
 * TRowFilterChooser runs the enabled filters into separate buffers, makes the raw row the new
 * previous row, and then compares the results by FilterScore. Rows must therefore come in image
 * order, and a chooser serves rows of a single size.
 */
#include "formats/png/png_row_filters.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Out = Raw minus the prediction from the left, up and up-left neighbours;
// neighbours left of the first pixel count as 0.
template <class TPredict>
void FilterWith(TPredict predict, const uint8_t* raw, const uint8_t* previous, size_t distance, size_t count,
                uint8_t* out)
{
    // A row shorter than one pixel distance is handled by the first loop alone.
    const size_t firstPixel = std::min(distance, count);
    // Differences wrap modulo 256: raw 3 with prediction 5 stores 254, and a decoder gets 254 + 5
    // = 259, which is 3 again.
    for (size_t i = 0; i < firstPixel; ++i)
        out[i] = static_cast<uint8_t>(raw[i] - predict(0, previous[i], 0));
    // The left neighbours are taken from the raw row, not from out, because a decoder predicts
    // from bytes it has already restored.
    for (size_t i = firstPixel; i < count; ++i)
        out[i] = static_cast<uint8_t>(raw[i] - predict(raw[i - distance], previous[i], previous[i - distance]));
}

void ApplyFilter(TRowFilter filter, const uint8_t* raw, const uint8_t* previous, size_t distance, size_t count,
                 uint8_t* out)
{
    switch (filter) {
    case rfNone:
        std::copy(raw, raw + count, out);
        break;
    case rfSub:
        FilterWith([](uint8_t left, uint8_t, uint8_t) { return left; }, raw, previous, distance, count, out);
        break;
    case rfUp:
        FilterWith([](uint8_t, uint8_t up, uint8_t) { return up; }, raw, previous, distance, count, out);
        break;
    case rfAverage:
        // The sum is formed as int, so 200 + 100 gives 150 and does not wrap at 256.
        FilterWith([](uint8_t left, uint8_t up, uint8_t) { return static_cast<uint8_t>((left + up) / 2); }, raw,
                   previous, distance, count, out);
        break;
    case rfPaeth:
        FilterWith(PaethPredictor, raw, previous, distance, count, out);
        break;
    }
}

}  // namespace

size_t FilterScore(const uint8_t* row, size_t rowBytes)
{
    size_t score = 0;
    // For the bytes 7 7 3 7 the score is 1: the 3 repeats neither byte before it, the last 7
    // repeats the one two back. Rows of fewer than 3 bytes score 0.
    for (size_t k = 2; k < rowBytes; ++k)
        if (row[k] == row[k - 1] || row[k] == row[k - 2])
            ++score;
    return score;
}

// A distance of 0 would predict each byte from itself, hence the lower limit of 1.
TRowFilterChooser::TRowFilterChooser(const TRowFilters& filters, size_t filterDistance, size_t rowBytes)
    : FFilters(filters), FFilterDistance(std::max<size_t>(filterDistance, 1)), FRowBytes(rowBytes),
      FPrevious(rowBytes, 0)
{
    // Filters that are not enabled keep empty buffers; rfNone needs none, as FPrevious stands in
    // for it.
    for (TRowFilter filter : FFilters)
        if (filter != rfNone)
            FOutputs[filter].resize(rowBytes);
}

TFilteredRow TRowFilterChooser::Filter(const uint8_t* raw)
{
    for (TRowFilter filter : FFilters)
        if (filter != rfNone)
            ApplyFilter(filter, raw, FPrevious.data(), FFilterDistance, FRowBytes, FOutputs[filter].data());
    // Must follow the filtering, which still needs the row above, and precede the choice, which
    // reads the current raw row from FPrevious as the output of rfNone.
    std::copy(raw, raw + FRowBytes, FPrevious.begin());
    const uint8_t chosen = ChooseFilter();
    return {chosen, OutputOf(chosen)};
}

uint8_t TRowFilterChooser::ChooseFilter() const
{
    if (FFilters.empty())
        return rfNone;
    // A single filter needs no scoring, also the default [rfSub].
    if (FFilters.size() == 1)
        return *FFilters.begin();
    // The raw row wins unless a filter scores above 0; ties keep the earlier.
    uint8_t best = rfNone;
    size_t bestScore = 0;
    for (TRowFilter filter : FFilters) {
        const size_t score = FilterScore(OutputOf(filter), FRowBytes);
        // With scores of 10, 12 and 12 in the order visited, the second filter is kept.
        if (score > bestScore) {
            best = filter;
            bestScore = score;
        }
    }
    return best;
}

const uint8_t* TRowFilterChooser::OutputOf(uint8_t filterType) const
{
    return filterType == rfNone ? FPrevious.data() : FOutputs[filterType].data();
}
