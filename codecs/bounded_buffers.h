#pragma once
// The packed bytes a decoder reads and the output it fills, each with the
// end the caller gave. Whatever a corrupt packet claims, reads and writes are
// cut at these ends, never followed out of the buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A caller's size as a count; a negative size offers nothing.
inline size_t SizeOrNothing(int32_t size)
{
    return size > 0 ? static_cast<size_t>(size) : 0;
}

// Whole units found in the packed bytes, starting at First.
struct TPackedUnits {
    const uint8_t* First;
    size_t Units;
};

class TPackedInput {
public:
    TPackedInput(const uint8_t* first, int32_t size) : FNext(first), FEnd(first + SizeOrNothing(size)) {}

    bool AtEnd() const { return FNext == FEnd; }
    const uint8_t* Position() const { return FNext; }
    uint8_t Next() { return *FNext++; }  // only when not AtEnd

    // Takes count units of unitSize bytes. When the input ends first it takes
    // the rest, a partial unit included, and answers the whole units in it.
    TPackedUnits TakeUnits(size_t count, size_t unitSize)
    {
        const TPackedUnits taken{FNext, count};
        const size_t left = static_cast<size_t>(FEnd - FNext);
        if (count * unitSize <= left) {
            FNext += count * unitSize;
            return taken;
        }
        FNext = FEnd;
        return {taken.First, left / unitSize};
    }

private:
    const uint8_t* FNext;
    const uint8_t* FEnd;
};

// Output in units of one or more bytes (a byte, a 16-bit sample, a pixel).
class TUnpackedOutput {
public:
    TUnpackedOutput(uint8_t* first, size_t units, size_t unitSize)
        : FNext(first), FEnd(first + units * unitSize), FUnitSize(unitSize)
    {
    }

    bool Full() const { return FNext == FEnd; }
    size_t UnitSize() const { return FUnitSize; }

    // Copies up to units units; what does not fit is dropped.
    void Copy(const uint8_t* from, size_t units)
    {
        const size_t bytes = std::min(units * FUnitSize, static_cast<size_t>(FEnd - FNext));
        if (bytes == 0)
            return;
        std::memcpy(FNext, from, bytes);
        FNext += bytes;
    }

    // Stores up to count copies of one unit; what does not fit is dropped.
    void Repeat(const uint8_t* unit, size_t count)
    {
        const size_t bytes = std::min(count * FUnitSize, static_cast<size_t>(FEnd - FNext));
        if (bytes == 0)
            return;
        if (FUnitSize == 1) {
            std::memset(FNext, *unit, bytes);
        } else {
            // Doubling copies of what is already stored: few calls for any run.
            std::memcpy(FNext, unit, FUnitSize);
            for (size_t filled = FUnitSize; filled < bytes; filled *= 2)
                std::memcpy(FNext + filled, FNext, std::min(filled, bytes - filled));
        }
        FNext += bytes;
    }

private:
    uint8_t* FNext;
    uint8_t* FEnd;
    size_t FUnitSize;
};
