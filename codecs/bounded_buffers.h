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

// Output in units of 1 to 4 bytes (a byte, a 16-bit sample, a pixel).
class TUnpackedOutput {
public:
    TUnpackedOutput(uint8_t* first, size_t units, size_t unitSize)
        : FNext(first), FEnd(first + units * unitSize), FUnitSize(unitSize)
    {
    }

    bool Full() const { return FNext == FEnd; }
    size_t UnitSize() const { return FUnitSize; }
    // Just past the last unit stored.
    uint8_t* Position() const { return FNext; }

    // Copies up to units units; what does not fit is dropped.
    void Copy(const uint8_t* from, size_t units)
    {
        const size_t bytes = std::min(units * FUnitSize, static_cast<size_t>(FEnd - FNext));
        if (bytes == 0)
            return;
        std::memcpy(FNext, from, bytes);
        FNext += bytes;
    }

    // Stores one byte, if it fits.
    void Put(uint8_t value)
    {
        if (FNext != FEnd)
            *FNext++ = value;
    }

    // Stores up to count copies of one unit; what does not fit is dropped.
    void Repeat(const uint8_t* unit, size_t count)
    {
        const size_t copies = std::min(count, static_cast<size_t>(FEnd - FNext) / FUnitSize);
        if (copies == 0)
            return;  // unit may lie past the packed bytes then
        switch (FUnitSize) {
        case 1:
            std::memset(FNext, *unit, copies);
            break;
        case 2:
            StoreCopies<2>(unit, copies);
            break;
        case 3:
            StoreCopies<3>(unit, copies);
            break;
        default:
            StoreCopies<4>(unit, copies);
            break;
        }
        FNext += copies * FUnitSize;
    }

private:
    uint8_t* FNext;
    uint8_t* FEnd;
    size_t FUnitSize;

    // A unit size known at compile time turns each copy into one store.
    template <size_t Size>
    void StoreCopies(const uint8_t* unit, size_t copies)
    {
        uint8_t value[Size];
        std::memcpy(value, unit, Size);
        for (size_t i = 0; i < copies; ++i)
            std::memcpy(FNext + i * Size, value, Size);
    }
};
