#pragma once
// Reads the leading bytes of a fuzz input as the numbers that steer a run
// (which decoder, which sizes); once the input is used up they read as 0.
// Whatever remains is the data, copied into a buffer of exactly its size so
// the sanitizer sees a read past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

class TFuzzBytes {
public:
    TFuzzBytes(const uint8_t* data, size_t size) : FNext(data), FEnd(data + size) {}

    // A little-endian number of the given bytes.
    uint32_t Number(int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes && FNext != FEnd; ++i)
            value |= uint32_t(*FNext++) << (8 * i);
        return value;
    }

    std::vector<uint8_t> Bytes(size_t count)
    {
        const size_t taken = count < size_t(FEnd - FNext) ? count : size_t(FEnd - FNext);
        std::vector<uint8_t> bytes(FNext, FNext + taken);
        FNext += taken;
        return bytes;
    }

    std::vector<uint8_t> Rest() { return Bytes(size_t(FEnd - FNext)); }

private:
    const uint8_t* FNext;
    const uint8_t* FEnd;
};

// A broken promise of a decoder: stop here so the fuzzer reports the input.
inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}
