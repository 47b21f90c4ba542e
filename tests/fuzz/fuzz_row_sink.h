#pragma once
// A row sink that holds a reader to its promise: one start, then exactly as
// many rows as the picture has, each of them read through so that a row
// beyond its buffer is a finding. A broken promise aborts.
#include <cstdint>
#include <cstdlib>

#include "imaging/row_sink.h"

class TCheckingRowSink final : public TRowSink {
public:
    void StartRows(TImageSize size) override
    {
        if (FStarted || size.Width < 0 || size.Height < 0)
            std::abort();
        FStarted = true;
        FSize = size;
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
    bool FStarted = false;
    TImageSize FSize;
    int FRows = 0;
    volatile unsigned FSum = 0;
};
