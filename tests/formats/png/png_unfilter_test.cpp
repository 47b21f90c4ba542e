#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "formats/png/png_chunk_parsing.h"
#include "formats/png/png_row_filters.h"
#include "formats/png/png_unfilter.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Rows of random bytes filtered by the writer's filters, byte by byte, must
// come back as they were: every filter, every pixel size a PNG has, rows of
// one pixel, of a few and of many, and lengths that end inside a pixel.
TEST(UnfilterPngRow, UndoesEveryFilterOfTheWriter)
{
    std::mt19937 random(7);
    for (const size_t distance : {1, 2, 3, 4, 6, 8}) {
        for (const size_t length : {distance, distance + 1, 2 * distance, 5 * distance + 3, 301 * distance}) {
            std::vector<TBytes> rows(3, TBytes(length));
            for (TBytes& row : rows)
                for (uint8_t& byte : row)
                    byte = static_cast<uint8_t>(random());
            for (const TRowFilter filter : {rfNone, rfSub, rfUp, rfAverage, rfPaeth}) {
                TRowFilterChooser chooser({filter}, distance, length);
                TBytes prior(length, 0);
                for (const TBytes& row : rows) {
                    const TFilteredRow filtered = chooser.Filter(row.data());
                    TBytes undone(filtered.Bytes, filtered.Bytes + length);
                    UnfilterPngRow(filtered.FilterType, undone.data(), prior.data(), length, distance);
                    ASSERT_EQ(undone, row) << "filter " << int(filter) << ", " << distance << " bytes a pixel, "
                                           << length << " bytes";
                    prior = row;
                }
            }
        }
    }
}

TEST(UnfilterPngRow, RefusesAnUnknownFilter)
{
    TBytes row(6), prior(6);
    try {
        UnfilterPngRow(5, row.data(), prior.data(), row.size(), 3);
        FAIL() << "no fault";
    } catch (const EPngFault& fault) {
        EXPECT_EQ(fault.Kind(), TPngFault::Filter);
        EXPECT_STREQ(fault.what(), "PNG image is not valid: unknown row filter 5");
    }
}

}  // namespace
