#pragma once
// Rows worked on by several threads and handed on in order. Each pushed row
// is turned into a row of floats by Work, on whichever thread is free, and
// the results go to Take one at a time, in the order the rows were pushed.
// The thread that pushes works too while it would otherwise wait, so a
// reader that decodes slower than the rows are worked keeps its own pace
// and one that decodes faster lends a hand. Without helper threads Work and
// Take both run inside Push.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TRowPipeline {
public:
    // Scratch is the calling thread's own, kept between rows.
    using TWork = std::function<void(const uint8_t* row, float* result, std::vector<float>& scratch)>;
    using TTake = std::function<void(const float* result)>;

    TRowPipeline(size_t rowBytes, size_t resultFloats, unsigned helpers, TWork work, TTake take);
    // Stops the helpers; rows not yet taken are dropped.
    ~TRowPipeline();
    TRowPipeline(const TRowPipeline&) = delete;
    TRowPipeline& operator=(const TRowPipeline&) = delete;

    void Push(const uint8_t* row);
    // Returns once every pushed row was taken; rethrows what Work or Take
    // threw on any thread.
    void Finish();

private:
    enum class TState { Free, Waiting, Working, Done };
    struct TSlot {
        std::vector<uint8_t> Row;
        std::vector<float> Result;
        size_t Index = 0;
        TState State = TState::Free;
    };

    template <typename TCondition>
    void WorkUntil(std::unique_lock<std::mutex>& lock, TCondition done);
    bool WorkOnce(std::unique_lock<std::mutex>& lock, std::vector<float>& scratch);
    void TakeInOrder(std::unique_lock<std::mutex>& lock);
    void Help();

    const TWork FWork;
    const TTake FTake;
    std::vector<TSlot> FSlots;
    std::vector<float> FScratch;  // the pushing thread's
    std::mutex FMutex;
    std::condition_variable FChanged;
    size_t FPushed = 0;
    size_t FTaken = 0;
    bool FTaking = false;
    bool FStopping = false;
    std::exception_ptr FFailure;
    std::vector<std::jthread> FHelpers;  // last, so that they stop before the rest goes
};
