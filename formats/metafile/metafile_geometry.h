#pragma once
// Coordinates and colours as metafile records give them.
#include <cstdint>

// A colour as metafiles store it: 0x00BBGGRR.
using TColorRef = uint32_t;

struct TPointF {
    double X = 0;
    double Y = 0;
};

struct TRectF {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};
