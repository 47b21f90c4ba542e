/*
 * Draws text, pictures and pattern fills on the device's cairo context. Text finds its anchor with
 * the logical transform but lays out glyphs in surface pixels, with SetFont supplying the size and
 * metrics that alignment needs. DrawPicture maps a part of a picture onto a logical rectangle, and
 * PatternBlit passes its work to the device's rectangle fills. Changes to matrix, clip and
 * operator sit between a save and a restore, so later shapes do not inherit them.
 */
#include "formats/metafile/metafile_device.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "formats/metafile/metafile_cairo.h"

using namespace metafile_cairo;

namespace {

// Fonts beyond this many pixels draw nothing a picture could show.
constexpr double MaxFontPixels = 4096;
constexpr double DefaultFontPixels = 16;
constexpr double LargestCachedGlyph = 256;

// The blend modes agree with the bit operations where one side is pure black or white, as in
// masks: 255 times x and 255 AND x both leave x. Draws is cleared for the operation that changes
// nothing.
cairo_operator_t OperatorFor(uint32_t rasterOp, bool& draws)
{
    draws = true;
    switch (rasterOp >> 16) {
    case 0x88: return CAIRO_OPERATOR_MULTIPLY;    // source AND destination
    case 0xEE: return CAIRO_OPERATOR_LIGHTEN;     // source OR destination
    case 0x66: return CAIRO_OPERATOR_DIFFERENCE;  // source XOR destination
    case 0xAA: draws = false; return CAIRO_OPERATOR_OVER;  // leaves the destination
    default: return CAIRO_OPERATOR_OVER;          // copies and everything rarer
    }
}

}  // namespace

// Metrics come back in the units of the current matrix, so Text first sets one that only moves and
// turns, keeping them in surface pixels. A negative height is the letter size itself and zero
// takes the default.
void TMetafileDevice::SetFont(double& ascent, double& descent, double& size)
{
    const TMetafileFont& font = FState.Font;
    const char* family = font.Face.empty() ? "sans-serif" : font.Face.c_str();
    cairo_select_font_face(FContext, family, font.Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.Weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    const double scale = VerticalScale(LogicalToSurface());
    size = font.Height == 0 ? DefaultFontPixels * AreaScale(FDeviceToSurface) : std::abs(font.Height) * scale;
    size = std::clamp(size, 0.0, MaxFontPixels);
    cairo_set_font_size(FContext, size);
    cairo_font_extents_t extents;
    cairo_font_extents(FContext, &extents);
    // A positive height is the whole cell, ascent and descent together.
    if (font.Height > 0 && extents.ascent + extents.descent > 0) {
        // Cairo sizes the letters, not the cell, so the size is corrected by the measured ratio:
        // height 20 at scale 1 with a cell of 24 gives 20 * 20 / 24, about 16.7, whose cell is
        // about 20.
        size = std::clamp(size * size / (extents.ascent + extents.descent), 0.0, MaxFontPixels);
        cairo_set_font_size(FContext, size);
        cairo_font_extents(FContext, &extents);
    }
    ascent = extents.ascent;
    descent = extents.descent;
}

void TMetafileDevice::Text(TPointF reference, const std::string& utf8, const TTextOptions& options)
{
    const cairo_matrix_t m = LogicalToSurface();
    if (!Usable(m))
        return;
    if (options.Opaque)
        FillRectangle(options.Box, FState.BackgroundColor);
    if (FState.TextAlign & AlignUpdatePosition)
        reference = FState.Position;
    cairo_save(FContext);
    if (options.Clipped) {
        cairo_new_path(FContext);
        cairo_set_matrix(FContext, &m);
        const TRectF& b = options.Box;
        cairo_rectangle(FContext, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
        cairo_identity_matrix(FContext);
        cairo_clip(FContext);
    }
    double x = reference.X;
    double y = reference.Y;
    // Only the anchor goes through the transform. The glyphs get their scale from the font size,
    // so a mirrored axis does not mirror the letters.
    cairo_matrix_transform_point(&m, &x, &y);
    cairo_identity_matrix(FContext);
    cairo_translate(FContext, x, y);
    // Escapement is in tenths of a degree, counter-clockwise: 900 turns by -pi / 2, and the text
    // runs upwards.
    cairo_rotate(FContext, -FState.Font.Escapement * std::numbers::pi / 1800);
    double ascent, descent, size;
    SetFont(ascent, descent, size);
    cairo_text_extents_t extents;
    cairo_text_extents(FContext, utf8.c_str(), &extents);
    const uint32_t align = FState.TextAlign;
    // Centre and baseline are matched as whole masks before the single tests, since a mask of
    // several bits could share one with another alignment.
    const double dx = (align & AlignCentre) == AlignCentre ? -extents.x_advance / 2
                      : (align & AlignRight)               ? -extents.x_advance
                                                           : 0;
    // The offset from the anchor to the baseline, with y downwards: for ascent 12 and descent 4,
    // top alignment gives 12 and bottom gives -4.
    const double dy = (align & AlignBaseline) == AlignBaseline ? 0 : (align & AlignBottom) ? -descent : ascent;
    if (FState.BackgroundOpaque && !FInPath) {
        cairo_rectangle(FContext, dx, dy - ascent, extents.x_advance, ascent + descent);
        SetColour(FContext, FState.BackgroundColor);
        cairo_fill(FContext);
    }
    cairo_move_to(FContext, dx, dy);
    if (FInPath) {
        cairo_text_path(FContext, utf8.c_str());
    } else if (size > LargestCachedGlyph) {
        // Glyph images this large cost more than filling their outlines.
        SetColour(FContext, FState.TextColor);
        cairo_text_path(FContext, utf8.c_str());
        cairo_fill(FContext);
    } else {
        SetColour(FContext, FState.TextColor);
        cairo_show_text(FContext, utf8.c_str());
    }
    // The path is not part of the saved state, so outlines added inside a bracket stay in it.
    cairo_restore(FContext);
    // The advance is in pixels and Position in logical units: 50 pixels at scale 2 move
    // left-aligned text's position by 25, or by -25 where m.xx is negative.
    if ((align & AlignUpdatePosition) && HorizontalScale(m) > 0)
        FState.Position.X = reference.X + std::copysign(extents.x_advance / HorizontalScale(m), m.xx) +
                            std::copysign(dx / HorizontalScale(m), m.xx);
}

void TMetafileDevice::DrawPicture(cairo_surface_t* picture, const TRectF& source, const TRectF& destination,
                                  uint32_t rasterOp)
{
    bool draws = true;
    const cairo_operator_t op = OperatorFor(rasterOp, draws);
    const double sourceWidth = source.Right - source.Left;
    const double sourceHeight = source.Bottom - source.Top;
    if (!draws || FInPath || sourceWidth == 0 || sourceHeight == 0)
        return;
    // These steps apply to a point in reverse order. For source 10 to 30 and destination 100 to
    // 140, pixel 20 becomes 10, then 20, then 120. A destination with its sides swapped mirrors
    // the picture.
    cairo_matrix_t m = LogicalToSurface();
    cairo_matrix_translate(&m, destination.Left, destination.Top);
    cairo_matrix_scale(&m, (destination.Right - destination.Left) / sourceWidth,
                       (destination.Bottom - destination.Top) / sourceHeight);
    cairo_matrix_translate(&m, -source.Left, -source.Top);
    if (!Usable(m))
        return;
    cairo_save(FContext);
    cairo_new_path(FContext);
    cairo_set_matrix(FContext, &m);
    cairo_set_source_surface(FContext, picture, 0, 0);
    // Smoothing samples past the picture's border; repeating the edge pixels keeps transparency
    // from bleeding in there.
    cairo_pattern_set_extend(cairo_get_source(FContext), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(FContext), FState.StretchSmoothly ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_rectangle(FContext, source.Left, source.Top, sourceWidth, sourceHeight);
    cairo_set_operator(FContext, op);
    cairo_fill(FContext);
    cairo_restore(FContext);
}

void TMetafileDevice::PatternBlit(const TRectF& destination, uint32_t rasterOp)
{
    // Compares the whole code, unlike OperatorFor, and a code not listed draws nothing.
    switch (rasterOp) {
    case 0x00000042: FillRectangle(destination, 0); break;         // black
    case 0x00FF0062: FillRectangle(destination, 0xFFFFFF); break;  // white
    case 0x00F00021:                                               // the brush
    case 0x005A0049: FillWithBrush(destination); break;            // the brush, inverted in files rarely
    default: break;
    }
}
