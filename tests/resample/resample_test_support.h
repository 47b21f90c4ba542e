#pragma once
// Pictures with random pixels, and the plain double-precision reduction that
// the job's reducer must match.
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "resample/bitmap32.h"
#include "resample/color32.h"

class TKernelResampler;

// A 24-bit bitmap of random pixels.
void FillRandomBitmap(TBitmap& bitmap, int width, int height, uint32_t seed);

// Smooth colour waves of several lengths with mild grain, as a photograph
// has them.
void FillPhotoLikeBitmap(TBitmap& bitmap, int width, int height);

// Random colours and alpha; with Contrast only the bytes 0 and 255, so that
// the kernel's lobes overshoot.
void FillRandomRaster(TBitmap32& raster, int width, int height, uint32_t seed, bool contrast = false);

// The raster's resampler, a kernel resampler with a Lanczos kernel of width 3
// as the conversion job sets it up.
TKernelResampler& AttachJobResampler(TBitmap32& raster);

// The picture reduced to Width x Height by a separable Lanczos-3 filter
// widened with the scale, evaluated plainly in double precision: centre
// (x + 0.5) * s - 0.5, taps |i - c| < 3 s weighted sinc(t) sinc(t / 3) with
// t = (i - c) / s, edge pixels for taps beyond the picture, weights
// normalised, results rounded and clamped. Blue, green, red bytes, rows from
// the top.
std::vector<uint8_t> ReferenceLanczos3(const TBitmap& source, int width, int height);
// The stored blue, green, red bytes of a 24-bit bitmap, rows from the top.
std::vector<uint8_t> StoredBGR(const TBitmap& bitmap);
// Peak signal to noise ratio in dB between two byte sequences of the same
// length (infinite when they are equal).
double PSNR(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// The largest difference between two byte sequences of the same length.
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
