#pragma once
// The rows of a PNG image inflated on a thread of their own, a few rows
// ahead of the thread that unfilters and delivers them. Inflating is most
// of what reading a large PNG costs and cannot be split, but the rest of the
// work can go beside it.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "formats/png/png_image_data_inflating.h"

class TPngInflateAhead {
public:
    // Inflates Rows rows of RowBytes bytes (each after its filter byte) from
    // Data, which no other thread touches until this is gone.
    TPngInflateAhead(TPngImageData& data, size_t rowBytes, int rows);
    // Stops inflating and waits for the thread.
    ~TPngInflateAhead();
    TPngInflateAhead(const TPngInflateAhead&) = delete;
    TPngInflateAhead& operator=(const TPngInflateAhead&) = delete;

    // The next row, still filtered, and its filter type; null when the
    // image data stopped first. Rethrows what inflating it threw. A row
    // stays in place until the one after the next is asked for.
    uint8_t* Next(uint8_t& filter);

private:
    struct TSlot {
        uint8_t Filter = 0;
        std::vector<uint8_t> Bytes;
    };

    void Inflate(TPngImageData& data, int rows);
    TSlot& SlotOf(size_t row) { return FSlots[row % FSlots.size()]; }

    std::vector<TSlot> FSlots;
    std::mutex FMutex;
    std::condition_variable FChanged;
    size_t FInflated = 0;  // rows ready
    size_t FTaken = 0;     // rows given by Next
    bool FEnded = false;   // no more rows will come
    bool FStopping = false;
    std::exception_ptr FFailure;
    std::jthread FThread;  // last, so that it stops before the rest goes
};
