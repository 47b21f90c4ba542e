#pragma once
// The taps of the widened Lanczos-3 reduction along one axis.
//
// For an output position x, with s = source size / output size: the centre
// is c = (x + 0.5) * s - 0.5; the taps are the source positions i with
// |i - c| < 3 s, weighted L3((i - c) / s) with L3(t) = sinc(t) sinc(t/3);
// taps beyond the picture take the nearest edge position; the weights are
// normalised to sum to 1.
#include <cstddef>
#include <vector>

struct TAxisTaps {
    std::vector<int> First;     // per output: index of its first tap in Sources and Weights
    std::vector<int> Sources;   // source index of each tap, rising within an output
    std::vector<float> Weights;

    int Count(int output) const { return First[static_cast<size_t>(output) + 1] - First[static_cast<size_t>(output)]; }
    int FirstSource(int output) const { return Sources[static_cast<size_t>(First[static_cast<size_t>(output)])]; }
    int LastSource(int output) const { return Sources[static_cast<size_t>(First[static_cast<size_t>(output) + 1] - 1)]; }
};

TAxisTaps AxisTaps(int sourceSize, int targetSize);
