#pragma once
// The PNG Paeth predictor, shared by the PNG decoder and the PNG writer.
#include <cstdint>
#include <cstdlib>

// The neighbour (left, up or upper left) closest to left + up - upper left,
// preferring left, then up.
inline uint8_t PaethPredictor(uint8_t left, uint8_t up, uint8_t upLeft)
{
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft)
        return left;
    return toUp <= toUpLeft ? up : upLeft;
}
