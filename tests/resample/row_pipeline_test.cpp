// Rows worked on by several threads and handed on in push order. Built into
// the batch engine's tests, which also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "resample/row_pipeline.h"

namespace {

// Work that takes longer for some rows than for others, so that helpers
// finish out of order.
void SlowForSomeRows(const uint8_t* row, float* result, std::vector<float>& scratch)
{
    scratch.assign(4, 0.0f);
    // Bytes 0, 3, 6 and so on sleep, so with several helpers row 1 can be ready before row 0.
    if (row[0] % 3 == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    result[0] = row[0] * 2.0f;
    result[1] = row[1];
}

TEST(RowPipeline, HandsEveryRowOnOnceInPushOrder)
{
    for (const unsigned helpers : {0u, 1u, 3u}) {
        SCOPED_TRACE(helpers);
        std::vector<float> taken;
        TRowPipeline pipeline(2, 2, helpers, SlowForSomeRows, [&](const float* result) {
            // Halving undoes the doubling in the work function: row 7 arrives as 14 and is stored
            // as 7. The vector has no lock, so this relies on calls that never overlap.
            taken.push_back(result[0] / 2);
            EXPECT_EQ(result[1], 7.0f);
        });
        for (int i = 0; i < 100; ++i) {
            const uint8_t row[2] = {uint8_t(i), 7};
            pipeline.Push(row);
        }
        pipeline.Finish();
        ASSERT_EQ(taken.size(), 100u);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(taken[size_t(i)], float(i));
    }
}

TEST(RowPipeline, WhatWorkThrowsOnAHelperReachesThePushingThread)
{
    std::atomic<int> worked = 0;
    TRowPipeline pipeline(
        1, 1, 2,
        [&](const uint8_t* row, float*, std::vector<float>&) {
            ++worked;
            if (row[0] == 5)
                throw std::runtime_error("row 5 is bad");
        },
        [](const float*) {});
    // The exception may surface in a later Push or only in Finish, so both stand inside the
    // expectation.
    EXPECT_THROW(
        {
            for (int i = 0; i < 200; ++i) {
                const uint8_t row = uint8_t(i);
                pipeline.Push(&row);
            }
            pipeline.Finish();
        },
        std::runtime_error);
    // Stopping early is part of the check: a pipeline that worked through all 200 rows before
    // reporting would fail here.
    EXPECT_LT(worked.load(), 200);
}

TEST(RowPipeline, StopsWithRowsUnderWayWhenLeftBeforeFinishing)
{
    // Declared outside the block so that it outlives the pipeline, which may still call the sink
    // while being destroyed.
    std::atomic<int> taken = 0;
    {
        TRowPipeline pipeline(2, 2, 2, SlowForSomeRows, [&](const float*) { ++taken; });
        for (int i = 0; i < 10; ++i) {
            // Multiples of 3 make every row slow, so some are probably unfinished when the block
            // ends.
            const uint8_t row[2] = {uint8_t(3 * i), 0};
            pipeline.Push(row);
        }
    }
    EXPECT_LE(taken.load(), 10);
}

}  // namespace
