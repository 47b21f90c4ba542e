#pragma once
// Odd-sized inputs load keeping their transparency as alpha, even-sized ones
// lay it over white, so both ways of storing pixels meet every kind of input.
#include <cstddef>

inline bool KeepsAlphaFor(size_t size)
{
    return size % 2 == 1;
}
