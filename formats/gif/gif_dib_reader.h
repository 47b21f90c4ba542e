#pragma once
// Rows of any bitmap as blue, green, red bytes, one row at a time: a 24-bit
// bitmap's own rows, other formats converted into one row buffer, so that
// no 24-bit copy of the whole picture is ever made.
#include <cstdint>
#include <vector>

#include "platform/pixel_formats.h"

class TBitmap;

class TDIBReader {
public:
    explicit TDIBReader(const TBitmap& bitmap);
    // Row y, 0 at the top; valid until the next call.
    const uint8_t* Row(int y);

private:
    const TBitmap& FBitmap;
    std::vector<TBGRA> FPixels;
    std::vector<uint8_t> FRow;
};
