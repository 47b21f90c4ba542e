#pragma once
// Where the job samples a picture it reduces: output pixel x of a row of
// TargetSize pixels samples the source at x * Scale - 0.5, with Scale =
// SourceSize / TargetSize as a 32-bit float, positions in source pixels with
// pixel centres at whole numbers. The same grid serves columns and rows.
#include <vector>

float ReductionScale(int sourceSize, int targetSize);

// One position per output pixel, each computed in double and then rounded to
// a 32-bit float.
std::vector<float> ReductionPositions(int sourceSize, int targetSize);
