#include "formats/png/png_inflate_ahead.h"

namespace {

// Enough rows for the inflating thread to run on while the other one works
// through a few.
constexpr size_t SlotCount = 8;

}  // namespace

TPngInflateAhead::TPngInflateAhead(TPngImageData& data, size_t rowBytes, int rows) : FSlots(SlotCount)
{
    for (TSlot& slot : FSlots)
        slot.Bytes.resize(rowBytes);
    FThread = std::jthread([this, &data, rows] { Inflate(data, rows); });
}

TPngInflateAhead::~TPngInflateAhead()
{
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FChanged.notify_all();
}

// A slot is free once its row is two behind the last one given: the row
// before the last is still the one above it.
void TPngInflateAhead::Inflate(TPngImageData& data, int rows)
{
    for (size_t row = 0; row < static_cast<size_t>(rows); ++row) {
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return FStopping || row + 2 < FTaken + FSlots.size(); });
            if (FStopping)
                break;
        }
        TSlot& slot = SlotOf(row);
        bool read = false;
        try {
            read = data.Read(&slot.Filter, 1) && data.Read(slot.Bytes.data(), slot.Bytes.size());
        } catch (...) {
            const std::lock_guard lock(FMutex);
            FFailure = std::current_exception();
        }
        const std::lock_guard lock(FMutex);
        if (!read)
            break;
        FInflated = row + 1;
        FChanged.notify_all();
    }
    const std::lock_guard lock(FMutex);
    FEnded = true;
    FChanged.notify_all();
}

uint8_t* TPngInflateAhead::Next(uint8_t& filter)
{
    std::unique_lock lock(FMutex);
    const size_t row = FTaken;
    FChanged.wait(lock, [&] { return FInflated > row || FEnded; });
    if (FInflated <= row) {
        if (FFailure)
            std::rethrow_exception(FFailure);
        return nullptr;
    }
    ++FTaken;
    FChanged.notify_all();
    TSlot& slot = SlotOf(row);
    filter = slot.Filter;
    return slot.Bytes.data();
}
