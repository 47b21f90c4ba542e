/*
 * Builds the tap table of one axis, output by output: the kernel is weighed in double over its
 * full reach, then normalised and stored as floats on positions clamped to the picture. Both sizes
 * must be above zero.
 */
#include "resample/lanczos_taps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Lobes = 3.0;

double Sinc(double x)
{
    // The limit at zero; the formula below would give 0/0.
    if (x == 0.0)
        return 1.0;
    const double pix = std::numbers::pi * x;
    return std::sin(pix) / pix;
}

double Lanczos3(double t)
{
    return std::abs(t) < Lobes ? Sinc(t) * Sinc(t / Lobes) : 0.0;
}

}  // namespace

TAxisTaps AxisTaps(int sourceSize, int targetSize)
{
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const double reach = Lobes * scale;
    TAxisTaps taps;
    taps.First.reserve(static_cast<size_t>(targetSize) + 1);
    for (int x = 0; x < targetSize; ++x) {
        taps.First.push_back(static_cast<int>(taps.Sources.size()));
        const double centre = (x + 0.5) * scale - 0.5;
        // Both ends are exclusive. For 8 to 4 and x = 0, scale is 2, reach 6 and centre 0.5, so i
        // runs from -5 to 6.
        const int low = static_cast<int>(std::floor(centre - reach)) + 1;
        const int high = static_cast<int>(std::ceil(centre + reach)) - 1;
        std::vector<double> weights;
        double sum = 0.0;
        for (int i = low; i <= high; ++i) {
            const double weight = Lanczos3((i - centre) / scale);
            weights.push_back(weight);
            sum += weight;
        }
        // Taps beyond an edge add to the edge pixel's weight.
        const size_t first = taps.Sources.size();
        for (int i = low; i <= high; ++i) {
            const int source = std::clamp(i, 0, sourceSize - 1);
            const float weight = static_cast<float>(weights[static_cast<size_t>(i - low)] / sum);
            // The size check keeps a tap from merging into the previous output's last one. In the
            // example above, -5 to 0 merge into source 0, leaving 7 taps.
            if (taps.Sources.size() > first && taps.Sources.back() == source)
                taps.Weights.back() += weight;
            else {
                taps.Sources.push_back(source);
                taps.Weights.push_back(weight);
            }
        }
    }
    // The end entry lets Count and LastSource work for the last output too.
    taps.First.push_back(static_cast<int>(taps.Sources.size()));
    return taps;
}
