/*
 * Runs rows through a ring of slots, each going from Free to Waiting, Working, Done and back to
 * Free. FMutex guards the states and counters, and is released while Work, Take or the row copy
 * runs. FChanged wakes both the helpers and the pushing thread, so each waiter checks its own
 * condition again.
 */
#include "resample/row_pipeline.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Enough rows under way for every thread to have one while the results of
// others wait for an earlier row.
constexpr size_t SlotsPerThread = 4;

}  // namespace

TRowPipeline::TRowPipeline(size_t rowBytes, size_t resultFloats, unsigned helpers, TWork work, TTake take)
    : FWork(std::move(work)), FTake(std::move(take)),
      FSlots(helpers == 0 ? 1 : SlotsPerThread * (helpers + 1))
{
    for (TSlot& slot : FSlots) {
        // Without helpers Push works straight from the caller's row, so no copy is kept.
        slot.Row.resize(helpers == 0 ? 0 : rowBytes);
        slot.Result.resize(resultFloats);
    }
    // Started last, once the slots have their final sizes.
    for (unsigned i = 0; i < helpers; ++i)
        FHelpers.emplace_back([this] { Help(); });
}

TRowPipeline::~TRowPipeline()
{
    {
        // Set under the lock, so that a helper between its check and its wait cannot miss the
        // wake-up.
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FChanged.notify_all();
    // Destroying a jthread joins it, so this waits for rows being worked.
    FHelpers.clear();
}

void TRowPipeline::Push(const uint8_t* row)
{
    if (FHelpers.empty()) {
        FWork(row, FSlots[0].Result.data(), FScratch);
        FTake(FSlots[0].Result.data());
        return;
    }
    std::unique_lock lock(FMutex);
    // Row n uses slot n modulo the ring size, so a full ring holds Push back until the oldest row
    // was taken.
    TSlot& slot = FSlots[FPushed % FSlots.size()];
    WorkUntil(lock, [&] { return slot.State == TState::Free; });
    // A free slot is touched by no other thread.
    lock.unlock();
    std::memcpy(slot.Row.data(), row, slot.Row.size());
    lock.lock();
    slot.Index = FPushed++;
    slot.State = TState::Waiting;
    lock.unlock();
    FChanged.notify_all();
}

void TRowPipeline::Finish()
{
    if (FHelpers.empty())
        return;
    std::unique_lock lock(FMutex);
    WorkUntil(lock, [&] { return FTaken == FPushed; });
}

template <typename TCondition>
void TRowPipeline::WorkUntil(std::unique_lock<std::mutex>& lock, TCondition done)
{
    while (!done()) {
        if (FFailure)
            std::rethrow_exception(FFailure);
        if (!WorkOnce(lock, FScratch))
            FChanged.wait(lock);
    }
}

// Works the earliest waiting row, if any, then takes what is ready.
bool TRowPipeline::WorkOnce(std::unique_lock<std::mutex>& lock, std::vector<float>& scratch)
{
    TSlot* next = nullptr;
    for (TSlot& slot : FSlots)
        if (slot.State == TState::Waiting && (!next || slot.Index < next->Index))
            next = &slot;
    if (!next)
        return false;
    next->State = TState::Working;
    lock.unlock();
    try {
        FWork(next->Row.data(), next->Result.data(), scratch);
        lock.lock();
        next->State = TState::Done;
        TakeInOrder(lock);
    } catch (...) {
        // Work and Take throw with the lock released, and FFailure must be set under it.
        if (!lock.owns_lock())
            lock.lock();
        FFailure = std::current_exception();
    }
    FChanged.notify_all();
    return true;
}

// One thread at a time hands results on, each once every earlier one went.
void TRowPipeline::TakeInOrder(std::unique_lock<std::mutex>& lock)
{
    // The thread already taking looks again after each row, so a result finished meanwhile is not
    // left behind.
    if (FTaking)
        return;
    FTaking = true;
    for (;;) {
        TSlot& slot = FSlots[FTaken % FSlots.size()];
        // A row finished early stops here until its predecessors are done.
        if (slot.State != TState::Done || slot.Index != FTaken)
            break;
        lock.unlock();
        FTake(slot.Result.data());
        lock.lock();
        slot.State = TState::Free;
        ++FTaken;
        FChanged.notify_all();
    }
    FTaking = false;
}

void TRowPipeline::Help()
{
    std::vector<float> scratch;
    std::unique_lock lock(FMutex);
    while (!FStopping) {
        // After a failure helpers start no more rows and wait for FStopping.
        if (FFailure || !WorkOnce(lock, scratch))
            FChanged.wait(lock);
    }
}
