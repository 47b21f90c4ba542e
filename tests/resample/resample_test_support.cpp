/*
 * Makes the pictures for the resampling tests and the yardstick their results are held against.
 * The fills draw from seeded generators, so a failing case can be repeated. ReferenceLanczos3
 * evaluates the filter plainly, with Taps giving the weights of one output position along one
 * axis, and LargestDifference and PSNR measure how far two results lie apart. They work on bytes
 * in StoredBGR's layout, three to a pixel without row padding.
 */
#include "tests/resample/resample_test_support.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "resample/kernel_resampler.h"

void FillRandomBitmap(TBitmap& bitmap, int width, int height, uint32_t seed)
{
    std::mt19937 random(seed);
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (size_t i = 0; i < static_cast<size_t>(width) * 3; ++i)
            row[i] = static_cast<uint8_t>(random());
    }
}

void FillPhotoLikeBitmap(TBitmap& bitmap, int width, int height)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-6, 6);
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                const double wave = std::sin(x / (40.0 + 25 * channel) + y / 90.0) +
                                    0.5 * std::sin(y / (17.0 + 5 * channel) - x / 60.0) +
                                    0.25 * std::sin((x + 2 * y) / 7.0);
                // The waves add up to at most 1.75 either way, so the value can run from 128 -
                // 122.5 - 6 = -0.5 to 256.5, and the clamp keeps it within a byte.
                row[3 * x + channel] = static_cast<uint8_t>(std::clamp(128 + 70 * wave + grain(random), 0.0, 255.0));
            }
    }
}

void FillRandomRaster(TBitmap32& raster, int width, int height, uint32_t seed, bool contrast)
{
    std::mt19937 random(seed);
    raster.SetDimensions(width, height);
    for (int y = 0; y < height; ++y) {
        TColor32* row = raster.RowAddress(y);
        for (int x = 0; x < width; ++x) {
            const TColor32 bits = static_cast<TColor32>(random());
            // The mask keeps the lowest bit of each byte and the product spreads it over that byte
            // without a carry: 0x01000101 becomes 0xFF00FFFF. Channels of 0 or 255 give the hard
            // steps at which a kernel overshoots.
            row[x] = contrast ? (bits & 0x01010101) * 0xFF : bits;
        }
    }
}

TKernelResampler& AttachJobResampler(TBitmap32& raster)
{
    return AttachKernelResampler(raster, std::make_unique<TLanczosKernel>());
}

namespace {

double Sinc(double x)
{
    // The limit at zero, where the quotient would be 0 / 0.
    return x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
}

// Output position X's taps along an axis of Size samples reduced to Target:
// source index (edge pixels for those beyond) and normalised weight.
std::vector<std::pair<int, double>> Taps(int size, int target, int x)
{
    // For 8 to 4, x = 0 has s = 2 and c = 0.5, midway between the centres of source pixels 0 and
    // 1. Its taps run from -5 to 6, and the five below zero read pixel 0.
    const double s = double(size) / target;
    const double c = (x + 0.5) * s - 0.5;
    std::vector<std::pair<int, double>> taps;
    double total = 0;
    for (int i = int(std::floor(c - 3 * s)); i <= int(std::ceil(c + 3 * s)); ++i) {
        if (std::abs(i - c) >= 3 * s)
            continue;
        const double t = (i - c) / s;
        taps.emplace_back(std::clamp(i, 0, size - 1), Sinc(t) * Sinc(t / 3));
        total += taps.back().second;
    }
    // The sampled weights sum to a slightly different total from position to position; dividing by
    // it keeps a uniform picture uniform.
    for (auto& tap : taps)
        tap.second /= total;
    return taps;
}

}  // namespace

std::vector<uint8_t> StoredBGR(const TBitmap& bitmap)
{
    std::vector<uint8_t> bytes;
    // Takes three bytes a pixel, so the bitmap must be pf24bit.
    for (int y = 0; y < bitmap.Height(); ++y)
        bytes.insert(bytes.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + 3 * bitmap.Width());
    return bytes;
}

std::vector<uint8_t> ReferenceLanczos3(const TBitmap& source, int width, int height)
{
    const std::vector<uint8_t> stored = StoredBGR(source);
    const int sourceWidth = source.Width();
    const int sourceHeight = source.Height();
    std::vector<std::vector<std::pair<int, double>>> columnTaps;
    for (int x = 0; x < width; ++x)
        columnTaps.push_back(Taps(sourceWidth, width, x));
    // Across each row first, then down each column: the filter is separable.
    std::vector<double> across(size_t(sourceHeight) * width * 3);
    // The sums stay in double, neither rounded nor clamped between the passes.
    for (int y = 0; y < sourceHeight; ++y)
        for (int x = 0; x < width; ++x)
            for (const auto& [i, w] : columnTaps[size_t(x)])
                for (int ch = 0; ch < 3; ++ch)
                    across[(size_t(y) * width + x) * 3 + ch] += w * stored[(size_t(y) * sourceWidth + i) * 3 + ch];
    std::vector<double> down(size_t(height) * width * 3);
    for (int y = 0; y < height; ++y)
        for (const auto& [i, w] : Taps(sourceHeight, height, y))
            for (size_t k = 0; k < size_t(width) * 3; ++k)
                down[size_t(y) * width * 3 + k] += w * across[size_t(i) * width * 3 + k];
    std::vector<uint8_t> bytes;
    // Negative weights can carry a sum below 0 or above 255.
    for (const double v : down)
        bytes.push_back(uint8_t(std::clamp(std::lround(v), 0L, 255L)));
    return bytes;
}

double PSNR(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i)
        squares += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    // Equal inputs would divide by zero. A difference of 1 in each sample gives 10 * log10(65025)
    // = 48.1 dB; 40 dB stands for a root mean square error of 2.55 levels.
    return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // 256 is more than two bytes can differ, so a mismatch in length exceeds any tolerance a byte
    // difference could meet.
    int largest = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}
