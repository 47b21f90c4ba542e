#include "imaging/channel_order.h"

#include <cstring>

namespace {

using TSixteenBytes = uint8_t __attribute__((vector_size(16)));

// Four pixels a step through one byte shuffle where the processor has one.
// Each step reads and writes 16 bytes, four past its pixels, which it
// writes back as they were and the next step writes again; the steps stop
// where 16 bytes would reach past the row.
__attribute__((always_inline)) inline void Reverse(const uint8_t* in, uint8_t* out, size_t pixels)
{
    size_t i = 0;
    for (; i + 6 <= pixels; i += 4) {
        TSixteenBytes bytes;
        std::memcpy(&bytes, in + 3 * i, sizeof bytes);
        bytes = __builtin_shufflevector(bytes, bytes, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
        std::memcpy(out + 3 * i, &bytes, sizeof bytes);
    }
    for (; i < pixels; ++i) {
        const uint8_t first = in[3 * i];
        out[3 * i] = in[3 * i + 2];
        out[3 * i + 1] = in[3 * i + 1];
        out[3 * i + 2] = first;
    }
}

__attribute__((target("ssse3"))) void ReverseWithShuffle(const uint8_t* in, uint8_t* out, size_t pixels)
{
    Reverse(in, out, pixels);
}

void ReverseWithoutShuffle(const uint8_t* in, uint8_t* out, size_t pixels)
{
    Reverse(in, out, pixels);
}

}  // namespace

void ReverseTriples(const uint8_t* in, uint8_t* out, size_t pixels)
{
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    (shuffles ? ReverseWithShuffle : ReverseWithoutShuffle)(in, out, pixels);
}
