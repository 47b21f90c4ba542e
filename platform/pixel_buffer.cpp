/*
 * Allocates, moves, copies and frees a block of raw bytes. Sizes from 2 MiB up get aligned,
 * rounded memory and smaller ones plain malloc; both are released with free, and a size of 0 holds
 * no memory at all.
 */
#include "platform/pixel_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace {

constexpr size_t HugePageSize = size_t{2} << 20;

uint8_t* AllocateBytes(size_t size)
{
    if (size < HugePageSize) {
        void* bytes = std::malloc(size);
        if (!bytes)
            throw std::bad_alloc();
        return static_cast<uint8_t*>(bytes);
    }
    // aligned_alloc wants a multiple of the alignment: 3 MiB becomes 4 MiB, while FSize keeps the
    // 3 MiB asked for.
    const size_t rounded = (size + HugePageSize - 1) / HugePageSize * HugePageSize;
    void* bytes = std::aligned_alloc(HugePageSize, rounded);
    if (!bytes)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(bytes, rounded, MADV_HUGEPAGE);  // only advice: failing it costs speed, nothing else
#endif
    return static_cast<uint8_t*>(bytes);
}

}  // namespace

void TPixelBuffer::TRelease::operator()(uint8_t* bytes) const
{
    std::free(bytes);
}

TPixelBuffer::TPixelBuffer(size_t size) : FBytes(size ? AllocateBytes(size) : nullptr), FSize(size) {}

// The size goes to 0 together with the pointer, so the emptied source stays consistent.
TPixelBuffer::TPixelBuffer(TPixelBuffer&& other) noexcept
    : FBytes(std::move(other.FBytes)), FSize(std::exchange(other.FSize, 0))
{
}

TPixelBuffer& TPixelBuffer::operator=(TPixelBuffer&& other) noexcept
{
    FBytes = std::move(other.FBytes);
    FSize = std::exchange(other.FSize, 0);
    return *this;
}

TPixelBuffer TPixelBuffer::Clone() const
{
    // With size 0 both pointers are null, hence the test before memcpy.
    TPixelBuffer copy(FSize);
    if (FSize)
        std::memcpy(copy.data(), data(), FSize);
    return copy;
}
