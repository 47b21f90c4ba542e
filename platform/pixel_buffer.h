#pragma once
// The memory behind a bitmap's rows. Unlike a vector it is not zeroed on
// allocation: every bitmap fills its rows itself, and a second pass over tens
// of megabytes per photo showed in every conversion. Large buffers ask the
// system for huge pages, which cuts the cost of first touching them.
#include <cstddef>
#include <cstdint>
#include <memory>

class TPixelBuffer {
public:
    TPixelBuffer() = default;
    // Uninitialised bytes; throws std::bad_alloc when there is no memory.
    explicit TPixelBuffer(size_t size);
    TPixelBuffer(TPixelBuffer&& other) noexcept;
    TPixelBuffer& operator=(TPixelBuffer&& other) noexcept;

    uint8_t* data() { return FBytes.get(); }
    const uint8_t* data() const { return FBytes.get(); }
    size_t size() const { return FSize; }
    TPixelBuffer Clone() const;

private:
    struct TRelease {
        void operator()(uint8_t* bytes) const;
    };
    std::unique_ptr<uint8_t[], TRelease> FBytes;
    size_t FSize = 0;
};
