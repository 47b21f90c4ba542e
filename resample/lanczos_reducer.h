#pragma once
// Reducing a 24-bit picture with a separable Lanczos-3 filter that widens
// with the reduction, so every source pixel counts and nothing aliases.
//
// For an output column x (rows alike), with s = source width / output width:
// the centre is c = (x + 0.5) * s - 0.5; the taps are the source columns i
// with |i - c| < 3 s, weighted L3((i - c) / s) with L3(t) = sinc(t) sinc(t/3);
// taps beyond the picture take the nearest edge pixel; the weights are
// normalised to sum to 1. Results are rounded and clamped to 0..255.
#include <cstdint>
#include <memory>

#include "platform/geometry.h"

class TBitmap;

// Source and Target are 24-bit bitmaps, or both 32-bit with alpha; Target
// already has the smaller size (at most the source's in each direction).
void ReduceWithLanczos3(const TBitmap& source, TBitmap& target);

class TRowReducerBase;

// The same reduction fed one source row at a time, top to bottom, so that a
// picture never held whole can be reduced: it keeps only the rows the
// kernel still reaches. Rows are in Target's layout (3 bytes a pixel, or 4
// with alpha); each output row is written once its last source row came.
class TLanczosRowReducer {
public:
    TLanczosRowReducer(TImageSize source, TBitmap& target);
    ~TLanczosRowReducer();
    TLanczosRowReducer(const TLanczosRowReducer&) = delete;
    TLanczosRowReducer& operator=(const TLanczosRowReducer&) = delete;

    void TakeRow(const uint8_t* row);

private:
    std::unique_ptr<TRowReducerBase> FReducer;
};
