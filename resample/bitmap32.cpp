/*
 * Manages the raster's pixel memory, alpha and resampler. ApplySize replaces the pixels without
 * keeping their content, while ResetAlpha and SetResampler end by calling Changed.
 */
#include "resample/bitmap32.h"

#include <algorithm>
#include <new>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "resample/nearest_resampler.h"

namespace {

// Fresh pixels start at 0: black with alpha 0. The same ceiling as for
// platform bitmaps keeps an absurd size from exhausting memory.
std::unique_ptr<TColor32[]> AllocatePixels(int width, int height)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    try {
        // Dividing the limit avoids overflow in a byte count, and the throw shares the handler
        // below with a real allocation failure.
        if (count > MaxBitmapBytes / sizeof(TColor32))
            throw std::bad_alloc();
        return std::make_unique<TColor32[]>(count);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Can't allocate the DIB handle");
    }
}

}  // namespace

TBitmap32::TBitmap32()
{
    FResampler = std::make_unique<TNearestResampler>(*this);
}

TBitmap32::~TBitmap32() = default;

void TBitmap32::ApplySize(int& width, int& height, int newWidth, int newHeight)
{
    // The old pixels go first, so both blocks are never held together, and a throwing allocation
    // finds the size already zeroed.
    FPixels.reset();
    width = height = 0;
    FClipRect = {};
    // With either side zero or negative no pixels exist, and IsEmpty holds through the null
    // pointer.
    if (newWidth > 0 && newHeight > 0)
        FPixels = AllocatePixels(newWidth, newHeight);
    width = newWidth;
    height = newHeight;
    FClipRect = {0, 0, width, height};
}

void TBitmap32::ResetAlpha(uint8_t alpha)
{
    if (!IsEmpty()) {
        const TColor32 alphaBits = TColor32{alpha} << 24;
        std::for_each(FPixels.get(), FPixels.get() + static_cast<size_t>(Width()) * Height(),
                      [alphaBits](TColor32& pixel) { pixel = (pixel & 0x00FFFFFF) | alphaBits; });
    }
    Changed();
}

void TBitmap32::SetResampler(std::unique_ptr<TCustomResampler> resampler)
{
    if (!resampler)
        return;
    FResampler = std::move(resampler);
    Changed();
}
