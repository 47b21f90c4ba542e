#include <gtest/gtest.h>

#include <vector>

#include "formats/png/png_row_filters.h"

namespace {

using TBytes = std::vector<uint8_t>;

struct TFilterResult {
    uint8_t Type;
    TBytes Bytes;
};

// Filters the rows in order with one chooser.
std::vector<TFilterResult> FilterRows(const TRowFilters& filters, size_t distance, const std::vector<TBytes>& rows)
{
    TRowFilterChooser chooser(filters, distance, rows.front().size());
    std::vector<TFilterResult> results;
    for (const TBytes& row : rows) {
        const TFilteredRow filtered = chooser.Filter(row.data());
        results.push_back({filtered.FilterType, TBytes(filtered.Bytes, filtered.Bytes + row.size())});
    }
    return results;
}

TEST(PaethPredictor, ChoosesTheClosestNeighbourPreferringLeftThenUp)
{
    const struct {
        uint8_t Left, Up, UpLeft, Expected;
    } cases[] = {
        {10, 20, 10, 20},    // estimate 20: up
        {10, 20, 20, 10},    // estimate 10: left
        {10, 20, 15, 15},    // estimate 15: up-left
        {2, 8, 6, 2},        // all three equally close: left
        {6, 0, 4, 0},        // up and up-left equally close: up
        {0, 0, 255, 0},      // the estimate below 0 counts as it is
        {100, 50, 75, 75},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaethPredictor(c.Left, c.Up, c.UpLeft), c.Expected)
            << int(c.Left) << " " << int(c.Up) << " " << int(c.UpLeft);
}

TEST(RowFilterChooser, EachFilterAloneIsAppliedToEveryRow)
{
    // Two rows of two pixels of two bytes each; filter distance 2.
    const std::vector<TBytes> rows = {{10, 200, 30, 100}, {20, 250, 10, 0}};
    const struct {
        TRowFilter Filter;
        TBytes First, Second;
    } cases[] = {
        {rfNone, {10, 200, 30, 100}, {20, 250, 10, 0}},
        {rfSub, {10, 200, 20, 156}, {20, 250, 246, 6}},
        {rfUp, {10, 200, 30, 100}, {10, 50, 236, 156}},
        {rfAverage, {10, 200, 25, 0}, {15, 150, 241, 81}},
        {rfPaeth, {10, 200, 20, 156}, {10, 50, 236, 156}},
    };
    for (const auto& c : cases) {
        const auto results = FilterRows({c.Filter}, 2, rows);
        EXPECT_EQ(results[0].Type, c.Filter);
        EXPECT_EQ(results[0].Bytes, c.First) << int(c.Filter);
        EXPECT_EQ(results[1].Bytes, c.Second) << int(c.Filter);
    }
}

TEST(RowFilterChooser, EmptySetWritesRawRows)
{
    const auto results = FilterRows({}, 1, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(results[1].Type, rfNone);
    EXPECT_EQ(results[1].Bytes, (TBytes{4, 5, 6}));
}

TEST(RowFilterChooser, SeveralFiltersCompeteByRepeatedBytes)
{
    // Sub turns a ramp into a run of equal bytes; above the first row Up
    // leaves the ramp as it is.
    const TBytes ramp = {10, 20, 30, 40, 50, 60};
    EXPECT_EQ(FilterRows({rfSub, rfUp}, 1, {ramp})[0].Type, rfSub);
    // The same row again: Up gives zeros and scores as high as Sub; the
    // lower filter type keeps a tie.
    EXPECT_EQ(FilterRows({rfSub, rfUp}, 1, {ramp, ramp})[1].Type, rfSub);
    // A repeated row that Sub cannot flatten: Up wins with a higher score.
    const TBytes uneven = {5, 90, 17, 200, 33, 128};
    const auto repeated = FilterRows({rfSub, rfUp}, 1, {uneven, uneven})[1];
    EXPECT_EQ(repeated.Type, rfUp);
    EXPECT_EQ(repeated.Bytes, TBytes(6, 0));
}

TEST(RowFilterChooser, RawRowWinsWhenNoFilterScores)
{
    // Bytes that never repeat within two positions, whatever the filter.
    const TBytes row = {1, 4, 9, 16, 25, 36};
    for (const TRowFilters& filters : {TRowFilters{rfSub, rfUp}, TRowFilters{rfNone, rfSub}}) {
        const auto result = FilterRows(filters, 1, {row})[0];
        EXPECT_EQ(result.Type, rfNone);
        EXPECT_EQ(result.Bytes, row);
    }
}

TEST(FilterScore, CountsBytesRepeatingOneOfTheTwoBefore)
{
    const struct {
        TBytes Row;
        size_t Expected;
    } cases[] = {
        {{}, 0}, {{7, 7}, 0}, {{7, 7, 7}, 1}, {{1, 2, 1, 2}, 2}, {{1, 2, 3, 4}, 0}, {{5, 5, 5, 5, 5}, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterScore(c.Row.data(), c.Row.size()), c.Expected);
}

}  // namespace
