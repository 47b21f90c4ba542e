#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/row_outlet.h"
#include "imaging/row_sink.h"
#include "platform/bitmap.h"

namespace {

using TRow = std::vector<uint8_t>;

class TRecordingSink : public TRowSink {
public:
    explicit TRecordingSink(int width) : FRowBytes(static_cast<size_t>(width) * 3) {}
    void StartRows(TImageSize) override {}
    void TakeRow(const uint8_t* bgr) override { Rows.emplace_back(bgr, bgr + FRowBytes); }

    std::vector<TRow> Rows;

private:
    size_t FRowBytes;
};

// What a reader leaves unwritten in a band goes over white, whatever the
// band held before: a row written in part, and a row never asked for.
TEST(RowOutlet, WhatABandRowWasNotGivenGoesOverWhite)
{
    constexpr int kWidth = 3;
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    TRecordingSink sink(kWidth);
    TRowOutlet outlet(bitmap, &sink);
    outlet.SetSize(kWidth, 4, 2);
    for (int y = 0; y < 2; ++y)
        std::memset(outlet.Row(y), 7, kWidth * 3);
    outlet.RowsDone(2);
    std::memset(outlet.Row(2), 9, 3);  // the first pixel only; row 3 untouched
    outlet.RowsDone(4);

    const TRow grey(kWidth * 3, 7), white(kWidth * 3, 255);
    TRow partly = white;
    std::fill_n(partly.begin(), 3, uint8_t{9});
    EXPECT_EQ(sink.Rows, (std::vector<TRow>{grey, grey, partly, white}));
}

}  // namespace
