#pragma once
// Small helpers of the metafile device's drawing with cairo.
#include <cairo.h>

#include <cmath>

#include "formats/metafile/metafile_geometry.h"

namespace metafile_cairo {

inline constexpr double Red(TColorRef c) { return (c & 0xFF) / 255.0; }
inline constexpr double Green(TColorRef c) { return ((c >> 8) & 0xFF) / 255.0; }
inline constexpr double Blue(TColorRef c) { return ((c >> 16) & 0xFF) / 255.0; }

inline void SetColour(cairo_t* context, TColorRef color)
{
    cairo_set_source_rgb(context, Red(color), Green(color), Blue(color));
}

inline cairo_matrix_t Identity()
{
    cairo_matrix_t matrix;
    cairo_matrix_init_identity(&matrix);
    return matrix;
}

// Setting a matrix cairo cannot invert would stop all further drawing, and
// one that blows a unit up to millions of pixels makes curves of millions of
// segments: neither can show anything of a picture.
inline bool Usable(const cairo_matrix_t& matrix)
{
    constexpr double LargestScale = 1 << 20;
    for (double v : {matrix.x0, matrix.y0})
        if (!std::isfinite(v))
            return false;
    for (double v : {matrix.xx, matrix.yx, matrix.xy, matrix.yy})
        if (!std::isfinite(v) || std::abs(v) > LargestScale)
            return false;
    cairo_matrix_t inverse = matrix;
    return cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
}

// How far one logical unit reaches on the surface, on average and along y.
inline double AreaScale(const cairo_matrix_t& m) { return std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx)); }
inline double VerticalScale(const cairo_matrix_t& m) { return std::hypot(m.xy, m.yy); }
inline double HorizontalScale(const cairo_matrix_t& m) { return std::hypot(m.xx, m.yx); }

}  // namespace metafile_cairo
