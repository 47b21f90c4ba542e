#pragma once
// Timing helpers shared by the decoder benchmarks.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

// The best of a few runs of Work, in megabytes of output per second.
inline double MegabytesPerSecond(size_t outputBytes, const std::function<void()>& work)
{
    using TClock = std::chrono::steady_clock;
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = TClock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(TClock::now() - start).count());
    }
    return outputBytes / 1e6 / best;
}

// The yardstick: copying the same number of bytes with memcpy.
inline double MemcpyMegabytesPerSecond(size_t bytes)
{
    std::vector<unsigned char> from(bytes, 0), to(bytes, 1);
    return MegabytesPerSecond(bytes, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        asm volatile("" : : "r"(to.data()) : "memory");
    });
}
