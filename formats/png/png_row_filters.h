#pragma once
// Choosing and applying the PNG filter of each row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/png/png_paeth.h"
#include "formats/png/png_types.h"

struct TFilteredRow {
    uint8_t FilterType;
    const uint8_t* Bytes;  // valid until the next row is filtered
};

// Filters the rows of one image (or one interlace pass) in order, each against
// the row before it; the row above the first one is all zeros.
class TRowFilterChooser {
public:
    // FilterDistance is the number of bytes of a complete pixel, at least 1.
    TRowFilterChooser(const TRowFilters& filters, size_t filterDistance, size_t rowBytes);

    // Raw holds RowBytes bytes of unfiltered samples.
    TFilteredRow Filter(const uint8_t* raw);

private:
    uint8_t ChooseFilter() const;
    const uint8_t* OutputOf(uint8_t filterType) const;

    TRowFilters FFilters;
    size_t FFilterDistance;
    size_t FRowBytes;
    // Before a row is chosen the previous raw row; afterwards the current raw
    // row, which is also the output of rfNone.
    std::vector<uint8_t> FPrevious;
    std::array<std::vector<uint8_t>, 5> FOutputs;  // by filter type, rfNone unused
};

// How well a filtered row will compress: the positions from 2 on whose byte
// repeats one of the two bytes before it.
size_t FilterScore(const uint8_t* row, size_t rowBytes);
