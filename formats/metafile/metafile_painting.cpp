/*
 * Turns metafile drawing calls into cairo paths and paints them with the pen, brush and modes held
 * in FState. A shape method calls StartShape to put the logical transform in force, adds its
 * points, and ends in FinishShape, which goes back to surface pixels, fills and strokes. Between
 * BeginPath and EndPath, FinishShape paints nothing and the points gather in the context's path.
 * EndPath keeps a copy in FPath, and PaintPath or ClipToPath uses that copy once and frees it.
 * FState.Position stays in logical units and links calls that continue from the last point.
 */
#include "formats/metafile/metafile_device.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "formats/metafile/metafile_cairo.h"

using namespace metafile_cairo;

namespace {

// Wider pens would cover any picture anyway.
constexpr double MaxPenPixels = 4096;
// Pen widths across a dashed path's extent before it is drawn as a plain
// line: dashes are at least one pen width long.
constexpr double MaxDashesAlongALine = 1 << 20;

// Draws one 8 by 8 cell that SetBrushSource repeats; the gaps between lines take the background
// colour, or stay transparent when it is not opaque. A hatch above 5 matches no line, so the cell
// is all gap.
std::shared_ptr<cairo_surface_t> HatchTile(uint32_t hatch, TColorRef color, bool opaque, TColorRef background)
{
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    // Swaps red and blue and sets full alpha: 0x000000FF, red as a TColorRef, becomes 0xFFFF0000
    // in cairo's ARGB order.
    const auto pixel = [](TColorRef c) {
        return 0xFF000000u | (uint32_t(c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool line = (hatch == 0 && y == 4) || (hatch == 1 && x == 4) || (hatch == 2 && x == y) ||
                              (hatch == 3 && x == 7 - y) || (hatch == 4 && (x == 4 || y == 4)) ||
                              (hatch == 5 && (x == y || x == 7 - y));
            const uint32_t value = line ? pixel(color) : opaque ? pixel(background) : 0;
            std::copy_n(reinterpret_cast<const unsigned char*>(&value), 4, data + y * stride + x * 4);
        }
    // Cairo must be told that the pixels were written behind its back, or it may go on using what
    // it held before.
    cairo_surface_mark_dirty(tile);
    return {tile, cairo_surface_destroy};
}

}  // namespace

// On success the logical transform is left in force, so the caller must reach FinishShape or set
// the identity matrix itself. On false nothing was touched and the caller draws nothing.
bool TMetafileDevice::StartShape()
{
    const cairo_matrix_t m = LogicalToSurface();
    if (!Usable(m))
        return false;
    // Inside a path bracket the earlier figures must survive, so the old path is dropped only
    // outside one.
    if (!FInPath)
        cairo_new_path(FContext);
    cairo_set_matrix(FContext, &m);
    return true;
}

// The path is kept in surface pixels, so fills and pens are set up there.
void TMetafileDevice::FinishShape(bool fill, bool stroke)
{
    // Cairo transforms points as they are added, so changing the matrix now does not move them; it
    // only keeps pen width, dashes and brush tiles in pixels.
    cairo_identity_matrix(FContext);
    if (FInPath)
        return;
    if (fill)
        ApplyFill();
    if (stroke)
        ApplyStroke();
    // ApplyFill and ApplyStroke both preserve the path so that one can follow the other, which
    // leaves the clearing to this line.
    cairo_new_path(FContext);
}

// Answers false when the brush paints nothing, and the caller must then skip its fill, since the
// context still holds an older source. A hatch takes the place of Picture, and without a tile the
// plain colour is used.
bool TMetafileDevice::SetBrushSource(const TMetafileBrush& brush)
{
    std::shared_ptr<cairo_surface_t> tile = brush.Picture;
    if (brush.Style == BrushNull)
        return false;
    if (brush.Style == BrushHatched)
        tile = HatchTile(brush.Hatch, brush.Color, FState.BackgroundOpaque, FState.BackgroundColor);
    if (!tile) {
        SetColour(FContext, brush.Color);
        return true;
    }
    // The pattern holds its own reference to the surface, so a hatch tile outlives the local
    // pointer. Under the identity matrix tiles start at the surface's origin, so neighbouring
    // shapes share one unbroken pattern.
    cairo_set_source_surface(FContext, tile.get(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(FContext), CAIRO_EXTEND_REPEAT);
    return true;
}

void TMetafileDevice::ApplyFill()
{
    if (!SetBrushSource(FState.Brush))
        return;
    cairo_set_fill_rule(FContext, FState.Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill_preserve(FContext);
}

void TMetafileDevice::ApplyStroke()
{
    const TMetafilePen& pen = FState.Pen;
    const uint32_t dashStyle = pen.Style & 0xF;
    if (dashStyle == PenNull)
        return;
    // Cosmetic pens are one pixel wide at every scale. Others grow with the picture but never go
    // below one pixel: width 3 at a scale of 0.2 gives 0.6, drawn as 1.
    const double scaled = pen.Cosmetic ? 1 : pen.Width * AreaScale(LogicalToSurface());
    const double width = std::clamp(scaled, 1.0, MaxPenPixels);
    // Lengths are in pen widths, on and off in turn: style 1 with a 2-pixel pen draws 36 pixels
    // and skips 12. Style 0 and styles past the table are drawn solid.
    static constexpr std::array<std::array<double, 6>, 5> Dashes = {{
        {}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}}};
    static constexpr std::array<int, 5> DashCounts = {0, 2, 2, 4, 6};
    if (dashStyle < Dashes.size() && DashCounts[dashStyle] > 0 && !DashesTooMany(width)) {
        std::array<double, 6> dashes = Dashes[dashStyle];
        for (double& d : dashes)
            d *= width;
        cairo_set_dash(FContext, dashes.data(), DashCounts[dashStyle], 0);
    } else {
        // The dash pattern stays in the context from one stroke to the next, so a solid pen has to
        // clear it.
        cairo_set_dash(FContext, nullptr, 0, 0);
    }
    SetColour(FContext, pen.Color);
    cairo_set_line_width(FContext, width);
    cairo_set_line_cap(FContext, pen.Cap);
    cairo_set_line_join(FContext, pen.Join);
    cairo_stroke_preserve(FContext);
}

// A path reaching far beyond any picture would be cut into more dashes than
// the drawing library can make in reasonable time; such a line is drawn whole.
bool TMetafileDevice::DashesTooMany(double penWidth) const
{
    // Width plus height of the path's box stands in for its length. With a 2-pixel pen the limit
    // is 1048576 * 2 = 2097152 pixels.
    double x1, y1, x2, y2;
    cairo_path_extents(FContext, &x1, &y1, &x2, &y2);
    return (x2 - x1) + (y2 - y1) > MaxDashesAlongALine * penWidth;
}

// Drawing from the current position inside a path continues its figure.
void TMetafileDevice::ContinueFromPosition()
{
    // Position is in logical units, so StartShape's transform must still be in force. Outside a
    // bracket StartShape has just emptied the path, so this starts a new figure there.
    if (!FInPath || !cairo_has_current_point(FContext))
        cairo_move_to(FContext, FState.Position.X, FState.Position.Y);
}

void TMetafileDevice::MoveTo(TPointF point)
{
    // Stored even when the transform is unusable or no bracket is open, because later calls start
    // from it.
    FState.Position = point;
    if (FInPath && StartShape()) {
        cairo_move_to(FContext, point.X, point.Y);
        cairo_identity_matrix(FContext);
    }
}

// With fromPosition the first point is already the end of a line: points A, B give position to A
// to B, otherwise just A to B. The transform must be in force.
void TMetafileDevice::AppendPolyline(std::span<const TPointF> points, bool fromPosition, bool close)
{
    if (fromPosition)
        ContinueFromPosition();
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0 && !fromPosition)
            cairo_move_to(FContext, points[i].X, points[i].Y);
        else
            cairo_line_to(FContext, points[i].X, points[i].Y);
    }
    // An empty run has added nothing, and closing here would close the figure before it.
    if (close && !points.empty())
        cairo_close_path(FContext);
}

void TMetafileDevice::LineTo(TPointF point)
{
    const TPointF line[] = {point};
    Polyline(line, true);
}

void TMetafileDevice::Polyline(std::span<const TPointF> points, bool fromPosition)
{
    if (!points.empty() && StartShape()) {
        AppendPolyline(points, fromPosition, false);
        FinishShape(false, true);
    }
    // Set after drawing, which still needs the old position, and also when StartShape refused, so
    // that later lines start from the right place.
    if (fromPosition && !points.empty())
        FState.Position = points.back();
}

// Each curve takes three points, two controls and an end. The start is the current position or
// points[0], so 3 or 4 points are the least that draw, and a leftover one or two at the end are
// ignored.
void TMetafileDevice::PolyBezier(std::span<const TPointF> points, bool fromPosition)
{
    const size_t start = fromPosition ? 0 : 1;
    if (points.size() < start + 3 || !StartShape())
        return;
    if (fromPosition)
        ContinueFromPosition();
    else
        cairo_move_to(FContext, points[0].X, points[0].Y);
    for (size_t i = start; i + 3 <= points.size(); i += 3)
        cairo_curve_to(FContext, points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, points[i + 2].X,
                       points[i + 2].Y);
    FinishShape(false, true);
    // The end of the last whole curve, not the last point given: 7 points make two curves, and 7 /
    // 3 * 3 - 1 picks points[5].
    if (fromPosition)
        FState.Position = points[start + (points.size() - start) / 3 * 3 - 1];
}

// Each run of Counts points as a figure of its own.
void TMetafileDevice::AppendFigures(std::span<const TPointF> points, std::span<const uint32_t> counts, bool close)
{
    size_t next = 0;
    for (uint32_t count : counts) {
        // Stops at the first run that overreaches and keeps the figures before it: with 5 points
        // and counts 3 and 4, the second finds only 2 left. Next never passes the size, so the
        // subtraction cannot wrap.
        if (count > points.size() - next)
            break;
        AppendPolyline(points.subspan(next, count), false, close);
        next += count;
    }
}

void TMetafileDevice::PolyPolyline(std::span<const TPointF> points, std::span<const uint32_t> counts)
{
    if (!StartShape())
        return;
    AppendFigures(points, counts, false);
    FinishShape(false, true);
}

void TMetafileDevice::Polygon(std::span<const TPointF> points)
{
    const uint32_t counts[] = {static_cast<uint32_t>(points.size())};
    PolyPolygon(points, counts);
}

void TMetafileDevice::PolyPolygon(std::span<const TPointF> points, std::span<const uint32_t> counts)
{
    if (!StartShape())
        return;
    // The figures share one path and are filled together, so under the even-odd rule one polygon
    // inside another cuts a hole.
    AppendFigures(points, counts, true);
    FinishShape(true, true);
}

void TMetafileDevice::Rectangle(const TRectF& box)
{
    if (!StartShape())
        return;
    cairo_rectangle(FContext, box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
    FinishShape(true, true);
}

// An ellipse of the box, scaled from the unit circle, as a new sub-path.
namespace {

void AppendEllipticArc(cairo_t* context, const TRectF& box, double from, double to, bool clockwise)
{
    const double rx = (box.Right - box.Left) / 2;
    const double ry = (box.Bottom - box.Top) / 2;
    // A scale of zero would put the context into a lasting error state and end all its drawing, so
    // a flat box becomes a line between its corners.
    if (rx == 0 || ry == 0) {
        cairo_line_to(context, box.Left, box.Top);
        cairo_line_to(context, box.Right, box.Bottom);
        return;
    }
    // Saving covers the matrix but not the path, so the arc's points remain after the restore. If
    // there is a current point, cairo first draws a line from it to the arc's start.
    cairo_save(context);
    cairo_translate(context, box.Left + rx, box.Top + ry);
    cairo_scale(context, rx, ry);
    if (clockwise)
        cairo_arc(context, 0, 0, 1, from, to);
    else
        cairo_arc_negative(context, 0, 0, 1, from, to);
    cairo_restore(context);
}

// The angle on the unit circle of the ray from the box's centre through Point.
double AngleOf(const TRectF& box, TPointF point)
{
    const double rx = (box.Right - box.Left) / 2;
    const double ry = (box.Bottom - box.Top) / 2;
    // Dividing by the radii undoes the ellipse's stretch: in a box of 200 by 100 the corner (200,
    // 100) gives dx = 1, dy = 1 and an angle of pi / 4. A flat side counts as 0 instead of
    // dividing by zero.
    const double dx = rx != 0 ? (point.X - box.Left - rx) / rx : 0;
    const double dy = ry != 0 ? (point.Y - box.Top - ry) / ry : 0;
    return std::atan2(dy, dx);
}

}  // namespace

void TMetafileDevice::RoundRectangle(const TRectF& box, double cornerWidth, double cornerHeight)
{
    // Corners are cut down to the box: a 30 by 30 corner on a box 100 by 20 gets rx = 15 and ry =
    // 10.
    const double rx = std::min(std::abs(cornerWidth), std::abs(box.Right - box.Left)) / 2;
    const double ry = std::min(std::abs(cornerHeight), std::abs(box.Bottom - box.Top)) / 2;
    if (rx == 0 || ry == 0) {
        Rectangle(box);
        return;
    }
    if (!StartShape())
        return;
    using std::numbers::pi;
    cairo_new_sub_path(FContext);
    // Four quarter turns from the top right corner round to the top left. Cairo joins each arc to
    // the end of the one before, and those joins are the straight sides.
    AppendEllipticArc(FContext, {box.Right - 2 * rx, box.Top, box.Right, box.Top + 2 * ry}, -pi / 2, 0, true);
    AppendEllipticArc(FContext, {box.Right - 2 * rx, box.Bottom - 2 * ry, box.Right, box.Bottom}, 0, pi / 2, true);
    AppendEllipticArc(FContext, {box.Left, box.Bottom - 2 * ry, box.Left + 2 * rx, box.Bottom}, pi / 2, pi, true);
    AppendEllipticArc(FContext, {box.Left, box.Top, box.Left + 2 * rx, box.Top + 2 * ry}, pi, 3 * pi / 2, true);
    cairo_close_path(FContext);
    FinishShape(true, true);
}

void TMetafileDevice::Ellipse(const TRectF& box)
{
    if (!StartShape())
        return;
    // Without this an ellipse inside a bracket would be tied to the previous figure by a line.
    cairo_new_sub_path(FContext);
    AppendEllipticArc(FContext, box, 0, 2 * std::numbers::pi, true);
    cairo_close_path(FContext);
    FinishShape(true, true);
}

void TMetafileDevice::AppendArc(const TRectF& box, TPointF start, TPointF end, bool fromPosition)
{
    double from = AngleOf(box, start);
    double to = AngleOf(box, end);
    // Equal ends make a whole ellipse.
    if (to == from)
        to += FState.ArcClockwise ? 2 * std::numbers::pi : -2 * std::numbers::pi;
    // Keeping the current point makes cairo draw a line from it to the arc's start, which gives a
    // pie its first side.
    if (!fromPosition)
        cairo_new_sub_path(FContext);
    AppendEllipticArc(FContext, box, from, to, FState.ArcClockwise);
}

void TMetafileDevice::Arc(const TRectF& box, TPointF start, TPointF end, TArcKind kind, bool fromPosition)
{
    if (!StartShape())
        return;
    if (kind == TArcKind::Pie)
        cairo_move_to(FContext, (box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    else if (fromPosition)
        ContinueFromPosition();
    AppendArc(box, start, end, fromPosition || kind == TArcKind::Pie);
    // The end must be read while the transform is in force, to get logical units, and before
    // closing, which moves the current point back to the figure's start.
    if (fromPosition) {
        double x, y;
        cairo_get_current_point(FContext, &x, &y);
        FState.Position = {x, y};
    }
    if (kind != TArcKind::Open)
        cairo_close_path(FContext);
    FinishShape(kind != TArcKind::Open, true);
}

void TMetafileDevice::AngleArc(TPointF centre, double radius, double startDegrees, double sweepDegrees)
{
    if (!StartShape() || !std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
        return;
    // Whole turns are dropped: the drawing library splits arcs by angle, and
    // angles far from zero lose the precision that ends its splitting.
    const double from = -std::fmod(startDegrees, 360.0) * std::numbers::pi / 180;
    // Angles are negated because cairo's grow towards positive y. Start 450 and sweep 90 become
    // from = -pi / 2 and to = -pi; sweeps past a full turn stop at one circle.
    const double to = from - std::clamp(sweepDegrees, -360.0, 360.0) * std::numbers::pi / 180;
    ContinueFromPosition();
    // Cairo's arc adds whole turns while the end is below the start, so using it for a falling
    // angle would draw the rest of the circle instead.
    if (to < from)
        cairo_arc_negative(FContext, centre.X, centre.Y, radius, from, to);
    else
        cairo_arc(FContext, centre.X, centre.Y, radius, from, to);
    double x, y;
    cairo_get_current_point(FContext, &x, &y);
    FState.Position = {x, y};
    FinishShape(false, true);
}

void TMetafileDevice::SetPixel(TPointF point, TColorRef color)
{
    // The pixel is one logical unit square, so it grows and shrinks with the transform.
    FillRectangle({point.X, point.Y, point.X + 1, point.Y + 1}, color);
}

void TMetafileDevice::FillRectangle(const TRectF& box, TColorRef color)
{
    // Inside a bracket, filling would use up the path being collected, so nothing is drawn.
    if (FInPath || !StartShape())
        return;
    cairo_rectangle(FContext, box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
    cairo_identity_matrix(FContext);
    SetColour(FContext, color);
    cairo_fill(FContext);
}

void TMetafileDevice::FillWithBrush(const TRectF& box)
{
    if (FInPath || !StartShape())
        return;
    cairo_rectangle(FContext, box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
    cairo_identity_matrix(FContext);
    if (SetBrushSource(FState.Brush))
        cairo_fill(FContext);
    // A null brush skips the fill, which would have emptied the path.
    cairo_new_path(FContext);
}

void TMetafileDevice::BeginPath()
{
    // Drops an earlier path that was never painted, so EndPath does not overwrite a copy still in
    // need of freeing.
    AbortPath();
    cairo_new_path(FContext);
    FInPath = true;
}

void TMetafileDevice::EndPath()
{
    if (!FInPath)
        return;
    FInPath = false;
    // Copied under the identity matrix, the path is in surface pixels, and later changes to the
    // logical transform leave it in place. The device owns the copy until AbortPath.
    FPath = cairo_copy_path(FContext);
    cairo_new_path(FContext);
}

void TMetafileDevice::CloseFigure()
{
    if (FInPath)
        cairo_close_path(FContext);
}

void TMetafileDevice::AbortPath()
{
    FInPath = false;
    if (FPath)
        cairo_path_destroy(FPath);
    FPath = nullptr;
}

// Paints the path the last bracket made, then forgets it.
void TMetafileDevice::PaintPath(bool fill, bool stroke)
{
    if (!FPath)
        return;
    cairo_new_path(FContext);
    // Appending applies the current matrix, which has to be the identity for the copy to land
    // where it was made.
    cairo_append_path(FContext, FPath);
    if (fill)
        ApplyFill();
    if (stroke)
        ApplyStroke();
    cairo_new_path(FContext);
    AbortPath();
}

void TMetafileDevice::ClipToPath()
{
    if (!FPath)
        return;
    cairo_new_path(FContext);
    cairo_append_path(FContext, FPath);
    cairo_set_fill_rule(FContext, FState.Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // Cairo intersects this with the clip already in force, so the visible area can shrink here
    // but not grow.
    cairo_clip(FContext);
    AbortPath();
}

