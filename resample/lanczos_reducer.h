#pragma once
// Reducing a 24-bit picture with a separable Lanczos-3 filter that widens
// with the reduction, so every source pixel counts and nothing aliases (the
// taps: lanczos_taps.h). Results are rounded and clamped to 0..255.
#include <cstdint>
#include <memory>

#include "platform/geometry.h"

class TBitmap;

// Source and Target are 24-bit bitmaps, or both 32-bit with alpha; Target
// already has the smaller size (at most the source's in each direction).
// Helpers are threads that filter rows beside the calling one; the bytes
// are the same whatever their number.
void ReduceWithLanczos3(const TBitmap& source, TBitmap& target, unsigned helpers = 0);

class TRowReducerBase;

// The same reduction fed one source row at a time, top to bottom, so that a
// picture never held whole can be reduced: it keeps only the rows the
// kernel still reaches. Rows are in Target's layout (3 bytes a pixel, or 4
// with alpha); each output row is written once its last source row came,
// and every one is written once Finish returns.
class TLanczosRowReducer {
public:
    TLanczosRowReducer(TImageSize source, TBitmap& target, unsigned helpers = 0);
    ~TLanczosRowReducer();
    TLanczosRowReducer(const TLanczosRowReducer&) = delete;
    TLanczosRowReducer& operator=(const TLanczosRowReducer&) = delete;

    void TakeRow(const uint8_t* row);
    void Finish();

private:
    std::unique_ptr<TRowReducerBase> FReducer;
};
