#pragma once
// A row sink that holds a reader to its promise: one start, then exactly as
// many rows as the picture has, each of them read through so that a row
// beyond its buffer is a finding. A broken promise aborts. Pictures of more
// than MostPixels are refused as the conversion refuses what it cannot
// hold: a few bytes may claim a picture of billions of white rows, which
// only costs time, and every row goes through the same code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/row_sink.h"
#include "platform/exceptions.h"

class TCheckingRowSink final : public TRowSink {
public:
    void StartRows(TImageSize size) override
    {
        if (FStarted || size.Width < 0 || size.Height < 0)
            std::abort();
        FStarted = true;
        FSize = size;
        if (int64_t{size.Width} * size.Height > MostPixels)
            throw EOutOfMemory("The fuzzing sink takes no pictures this large");
    }

    void TakeRow(const uint8_t* bgr) override
    {
        if (!FStarted || FRows >= FSize.Height)
            std::abort();
        ++FRows;
        unsigned sum = 0;
        for (int i = 0; i < FSize.Width * 3; ++i)
            sum += bgr[i];
        FSum += sum;
    }

    // After a load that raised nothing: every row came.
    void CheckComplete() const
    {
        if (FStarted && FRows != FSize.Height)
            std::abort();
    }

private:
    static constexpr int64_t MostPixels = int64_t{1} << 26;

    bool FStarted = false;
    TImageSize FSize;
    int FRows = 0;
    volatile unsigned FSum = 0;
};

// Rows are handed over with a thread lent to decoding for every other input
// size in fours, so that both ways of decoding meet every kind of input,
// whichever way its transparency is kept.
inline unsigned DecodeHelpersFor(size_t size)
{
    return size % 4 >= 2 ? 1 : 0;
}
