/*
 * Replays the drawing commands of a metafile on a cairo surface. State calls change FState, which
 * holds the pen, brush, font, mapping and text settings, and drawing calls read it. A shape sets
 * the logical-to-surface matrix in StartShape, appends its outline and ends in FinishShape, which
 * fills and strokes in surface pixels. Between BeginPath and EndPath outlines are just collected;
 * EndPath moves them to FPath, which one later fill, stroke or clip call uses up. SaveState and
 * RestoreState must keep FSaved and cairo's own stack equally deep.
 */
#include "platform/metafile_device.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// No file may make the object table larger than the formats can index.
constexpr size_t MaxObjects = 65536;
// Fonts beyond this many pixels draw nothing a picture could show.
constexpr double MaxFontPixels = 4096;
// For fonts of height 0; counted in device pixels, which SetFont scales to the surface.
constexpr double DefaultFontPixels = 16;

// Red is the low byte: 0x0000FF gives red 1.0, green 0 and blue 0.
constexpr double Red(TColorRef c) { return (c & 0xFF) / 255.0; }
constexpr double Green(TColorRef c) { return ((c >> 8) & 0xFF) / 255.0; }
constexpr double Blue(TColorRef c) { return ((c >> 16) & 0xFF) / 255.0; }

void SetColour(cairo_t* context, TColorRef color)
{
    cairo_set_source_rgb(context, Red(color), Green(color), Blue(color));
}

cairo_matrix_t Identity()
{
    cairo_matrix_t matrix;
    cairo_matrix_init_identity(&matrix);
    return matrix;
}

// Setting a matrix cairo cannot invert would stop all further drawing.
bool Usable(const cairo_matrix_t& matrix)
{
    for (double v : {matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0})
        if (!std::isfinite(v))
            return false;
    // cairo overwrites the matrix it inverts, so the test runs on a copy.
    cairo_matrix_t inverse = matrix;
    return cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
}

// How far one logical unit reaches on the surface, on average and along y.
double AreaScale(const cairo_matrix_t& m) { return std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx)); }
// The length of a mapped step of one unit, which stays positive when the axis is turned or
// mirrored.
double VerticalScale(const cairo_matrix_t& m) { return std::hypot(m.xy, m.yy); }
double HorizontalScale(const cairo_matrix_t& m) { return std::hypot(m.xx, m.yx); }

// Millimetres a logical unit stands for in the metric modes.
double MillimetresPerUnit(int mode)
{
    switch (mode) {
    case MapLoMetric: return 0.1;
    case MapHiMetric: return 0.01;
    // A hundredth of an inch, 25.4 / 100 mm; the next mode is a thousandth.
    case MapLoEnglish: return 0.254;
    case MapHiEnglish: return 0.0254;
    case MapTwips: return 25.4 / 1440;
    // Zero tells PageTransform that the mode is not a metric one.
    default: return 0;
    }
}

// An 8 x 8 tile of one of the six hatch styles.
std::shared_ptr<cairo_surface_t> HatchTile(uint32_t hatch, TColorRef color, bool opaque, TColorRef background)
{
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    // cairo requires a flush before its pixels are changed directly and mark_dirty afterwards.
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    const auto pixel = [](TColorRef c) {
        // cairo's pixel has alpha on top, then red, green and blue, so red and blue trade places:
        // 0x0000FF becomes 0xFFFF0000.
        return 0xFF000000u | (uint32_t(c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // 0 is a horizontal line, 1 a vertical one, 2 the diagonal falling to the right, 3 the
            // rising one, 4 the upright cross and 5 both diagonals.
            const bool line = (hatch == 0 && y == 4) || (hatch == 1 && x == 4) || (hatch == 2 && x == y) ||
                              (hatch == 3 && x == 7 - y) || (hatch == 4 && (x == 4 || y == 4)) ||
                              (hatch == 5 && (x == y || x == 7 - y));
            // Without an opaque background the gaps are 0, fully transparent, and what was drawn
            // before shows through.
            const uint32_t value = line ? pixel(color) : opaque ? pixel(background) : 0;
            std::copy_n(reinterpret_cast<const unsigned char*>(&value), 4, data + y * stride + x * 4);
        }
    cairo_surface_mark_dirty(tile);
    // The tile is destroyed with its last owner here; cairo holds its own reference while the tile
    // is a source.
    return {tile, cairo_surface_destroy};
}

cairo_operator_t OperatorFor(uint32_t rasterOp, bool& draws)
{
    draws = true;
    // The low 16 bits are ignored: 0x008800C6 gives 0x88. The three blend operators match the bit
    // operations where a channel of the source is 0 or 255 and approximate them in between.
    switch (rasterOp >> 16) {
    case 0x88: return CAIRO_OPERATOR_MULTIPLY;    // source AND destination
    case 0xEE: return CAIRO_OPERATOR_LIGHTEN;     // source OR destination
    case 0x66: return CAIRO_OPERATOR_DIFFERENCE;  // source XOR destination
    case 0xAA: draws = false; return CAIRO_OPERATOR_OVER;  // leaves the destination
    default: return CAIRO_OPERATOR_OVER;          // copies and everything rarer
    }
}

TMetafileObject StockObject(uint32_t number)
{
    static constexpr std::array<TColorRef, 5> BrushGreys = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
    // Numbers 0 to 4 are the solid brushes from white to black.
    if (number < BrushGreys.size())
        return TMetafileBrush{BrushSolid, BrushGreys[number], 0, nullptr};
    switch (number) {
    case 5: return TMetafileBrush{BrushNull, 0, 0, nullptr};
    case 6: return TMetafilePen{PenSolid, 0, 0xFFFFFF};
    case 7: return TMetafilePen{PenSolid, 0, 0};
    case 8: return TMetafilePen{PenNull, 0, 0};
    case 18: return TMetafileBrush{};
    case 19: return TMetafilePen{};
    // An unknown number gives the empty object, which matches no kind in SelectStockObject and so
    // leaves the selection as it was.
    default: return number >= 10 && number <= 17 ? TMetafileObject{TMetafileFont{}} : TMetafileObject{};
    }
}

}  // namespace

// cairo_create takes its own reference to the surface, so the caller may release theirs.
TMetafileDevice::TMetafileDevice(cairo_surface_t* surface, const cairo_matrix_t& deviceToSurface)
    : FContext(cairo_create(surface)), FDeviceToSurface(deviceToSurface)
{
    // LogicalToSurface multiplies by World, so it must be a proper matrix before the first shape.
    FState.World = Identity();
}

TMetafileDevice::~TMetafileDevice()
{
    // Still set when a finished path was never filled, stroked or clipped to.
    if (FPath)
        cairo_path_destroy(FPath);
    cairo_destroy(FContext);
}

void TMetafileDevice::SetObjectTableSize(size_t size)
{
    // A smaller size also drops the objects beyond it.
    FObjects.resize(std::min(size, MaxObjects));
}

void TMetafileDevice::CreateObject(TMetafileObject object)
{
    // The lowest empty slot is taken, so the number of a deleted object is given out again. With
    // no empty slot the table grows, up to MaxObjects; past that the object is dropped.
    for (auto& slot : FObjects)
        if (std::holds_alternative<std::monostate>(slot)) {
            slot = std::move(object);
            return;
        }
    if (FObjects.size() < MaxObjects)
        FObjects.push_back(std::move(object));
}

void TMetafileDevice::CreateObjectAt(uint32_t index, TMetafileObject object)
{
    if (index >= MaxObjects)
        return;
    // Slots skipped on the way stay empty: index 5 in a table of 2 makes it 6 long.
    if (index >= FObjects.size())
        FObjects.resize(index + 1);
    FObjects[index] = std::move(object);
}

void TMetafileDevice::SelectObject(uint32_t index)
{
    if (index >= FObjects.size())
        return;
    const TMetafileObject& object = FObjects[index];
    // The state takes a copy, so deleting or replacing the object later does not change what is
    // selected. An empty slot selects nothing.
    if (const auto* pen = std::get_if<TMetafilePen>(&object))
        FState.Pen = *pen;
    else if (const auto* brush = std::get_if<TMetafileBrush>(&object))
        FState.Brush = *brush;
    else if (const auto* font = std::get_if<TMetafileFont>(&object))
        FState.Font = *font;
}

void TMetafileDevice::SelectStockObject(uint32_t stockNumber)
{
    const TMetafileObject object = StockObject(stockNumber);
    if (const auto* pen = std::get_if<TMetafilePen>(&object))
        FState.Pen = *pen;
    else if (const auto* brush = std::get_if<TMetafileBrush>(&object))
        FState.Brush = *brush;
    else if (const auto* font = std::get_if<TMetafileFont>(&object))
        FState.Font = *font;
}

void TMetafileDevice::DeleteObject(uint32_t index)
{
    // The slot is emptied, not removed, or the numbers of the objects after it would shift.
    if (index < FObjects.size())
        FObjects[index] = std::monostate{};
}

void TMetafileDevice::SetWindowExt(TPointF ext)
{
    // PageTransform divides by this extent, so a zero is ignored and the earlier extent stays.
    if (ext.X != 0 && ext.Y != 0)
        FState.WindowExt = ext;
}

void TMetafileDevice::SetViewportExt(TPointF ext)
{
    // A zero here would give a scale of 0 and a matrix that Usable rejects, so nothing more would
    // be drawn.
    if (ext.X != 0 && ext.Y != 0)
        FState.ViewportExt = ext;
}

void TMetafileDevice::OffsetWindowOrg(TPointF by)
{
    FState.WindowOrg = {FState.WindowOrg.X + by.X, FState.WindowOrg.Y + by.Y};
}

void TMetafileDevice::OffsetViewportOrg(TPointF by)
{
    FState.ViewportOrg = {FState.ViewportOrg.X + by.X, FState.ViewportOrg.Y + by.Y};
}

void TMetafileDevice::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom)
{
    // Going through SetWindowExt refuses a result of 0 as well. An extent of 100 scaled by 1 / 2
    // becomes 50.
    if (xDenom != 0 && yDenom != 0)
        SetWindowExt({FState.WindowExt.X * xNum / xDenom, FState.WindowExt.Y * yNum / yDenom});
}

void TMetafileDevice::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom != 0 && yDenom != 0)
        SetViewportExt({FState.ViewportExt.X * xNum / xDenom, FState.ViewportExt.Y * yNum / yDenom});
}

void TMetafileDevice::ModifyWorldTransform(const cairo_matrix_t& transform, uint32_t mode)
{
    cairo_matrix_t result;
    switch (mode) {
    case 1: FState.World = Identity(); break;
    // cairo applies the first operand first: mode 2 puts the new transform before the present one,
    // mode 3 after it. Swapping them changes the picture as soon as a move meets a scale or a
    // turn.
    case 2: cairo_matrix_multiply(&result, &transform, &FState.World); FState.World = result; break;
    case 3: cairo_matrix_multiply(&result, &FState.World, &transform); FState.World = result; break;
    case 4: FState.World = transform; break;
    default: break;
    }
}

void TMetafileDevice::SetPixelsPerMillimetre(double x, double y)
{
    // Both values must be usable, or the earlier pair stays.
    if (x > 0 && y > 0 && std::isfinite(x) && std::isfinite(y)) {
        FPixelsPerMillimetreX = x;
        FPixelsPerMillimetreY = y;
    }
}

cairo_matrix_t TMetafileDevice::PageTransform() const
{
    const TState& s = FState;
    double sx = 1;
    double sy = 1;
    if (const double mm = MillimetresPerUnit(s.MapMode); mm > 0) {
        sx = mm * FPixelsPerMillimetreX;
        // The metric modes count y upwards while the surface counts downwards, hence the minus.
        sy = -mm * FPixelsPerMillimetreY;
    } else if (s.MapMode == MapIsotropic || s.MapMode == MapAnisotropic) {
        sx = s.ViewportExt.X / s.WindowExt.X;
        sy = s.ViewportExt.Y / s.WindowExt.Y;
        if (s.MapMode == MapIsotropic) {
            // Both axes take the smaller scale and keep their own direction: 2 and -3 become 2 and
            // -2.
            const double scale = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(scale, sx);
            sy = std::copysign(scale, sy);
        }
    }
    cairo_matrix_t page;
    // The offsets send the window origin to the viewport origin: with scale 2, window origin 10
    // and viewport origin 5, x = 10 gives 10 * 2 + (5 - 20) = 5.
    cairo_matrix_init(&page, sx, 0, 0, sy, s.ViewportOrg.X - s.WindowOrg.X * sx, s.ViewportOrg.Y - s.WindowOrg.Y * sy);
    return page;
}

cairo_matrix_t TMetafileDevice::LogicalToSurface() const
{
    const cairo_matrix_t page = PageTransform();
    cairo_matrix_t worldPage;
    // World first, then page, then device to surface; the order of the products matters.
    cairo_matrix_multiply(&worldPage, &FState.World, &page);
    cairo_matrix_t result;
    cairo_matrix_multiply(&result, &worldPage, &FDeviceToSurface);
    return result;
}

void TMetafileDevice::SaveState()
{
    FSaved.push_back(FState);
    // cairo keeps the clip, which FState does not hold.
    cairo_save(FContext);
}

void TMetafileDevice::RestoreState(int which)
{
    // A negative number counts back from the newest state, a positive one names a state from the
    // oldest. With 3 saved, -1 undoes 1 and 1 undoes 3 + 1 - 1 = 3; 0 gives 4 and 5 gives 0, which
    // the next check both ignores.
    const size_t count = which < 0 ? size_t(-int64_t(which)) : FSaved.size() + 1 - std::min<size_t>(which, FSaved.size() + 1);
    if (count == 0 || count > FSaved.size())
        return;
    for (size_t i = 0; i < count; ++i)
        cairo_restore(FContext);
    // The oldest of the undone states comes back, and the ones above it are discarded with it.
    FState = FSaved[FSaved.size() - count];
    FSaved.resize(FSaved.size() - count);
}

void TMetafileDevice::IntersectClip(const TRectF& box)
{
    const cairo_matrix_t m = LogicalToSurface();
    if (!Usable(m))
        return;
    // Clipping uses up the context's path, so a path being collected is put aside and appended
    // again afterwards.
    cairo_path_t* kept = cairo_copy_path(FContext);
    cairo_new_path(FContext);
    cairo_set_matrix(FContext, &m);
    cairo_rectangle(FContext, box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
    // Points are turned into surface pixels as they are added, so the matrix can go now; the kept
    // path must be appended under the identity matrix to return unchanged.
    cairo_identity_matrix(FContext);
    cairo_clip(FContext);
    cairo_append_path(FContext, kept);
    cairo_path_destroy(kept);
}

void TMetafileDevice::ExcludeClip(const TRectF& box)
{
    const cairo_matrix_t m = LogicalToSurface();
    if (!Usable(m))
        return;
    cairo_path_t* kept = cairo_copy_path(FContext);
    cairo_new_path(FContext);
    double x1, y1, x2, y2;
    cairo_clip_extents(FContext, &x1, &y1, &x2, &y2);
    // The clip's extents, a pixel wider on each side, form an outer frame around the box. By the
    // even-odd rule the box lies inside twice and becomes a hole. cairo_clip intersects with the
    // present clip, so the extra margin adds no area.
    cairo_rectangle(FContext, x1 - 1, y1 - 1, x2 - x1 + 2, y2 - y1 + 2);
    cairo_set_matrix(FContext, &m);
    cairo_rectangle(FContext, box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
    cairo_identity_matrix(FContext);
    cairo_set_fill_rule(FContext, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(FContext);
    cairo_append_path(FContext, kept);
    cairo_path_destroy(kept);
}

// Drawing goes through a mapping cairo can use, or not at all.
bool TMetafileDevice::StartShape()
{
    const cairo_matrix_t m = LogicalToSurface();
    if (!Usable(m))
        return false;
    // Outside a path each shape begins afresh; inside one the outlines add up until EndPath.
    if (!FInPath)
        cairo_new_path(FContext);
    // Stays set after the return, so that the caller can append in logical units; FinishShape or
    // the caller resets it.
    cairo_set_matrix(FContext, &m);
    return true;
}

// The path is kept in surface pixels, so fills and pens are set up there.
void TMetafileDevice::FinishShape(bool fill, bool stroke)
{
    cairo_identity_matrix(FContext);
    // Inside a path nothing is painted yet.
    if (FInPath)
        return;
    // The fill goes first so that the outline lies on top of it. Both steps keep the path, which
    // is cleared at the end.
    if (fill)
        ApplyFill();
    if (stroke)
        ApplyStroke();
    cairo_new_path(FContext);
}

bool TMetafileDevice::SetBrushSource(const TMetafileBrush& brush)
{
    std::shared_ptr<cairo_surface_t> tile = brush.Picture;
    if (brush.Style == BrushNull)
        return false;
    // Built at each use, because background mode and colour may have changed since the brush was
    // selected.
    if (brush.Style == BrushHatched)
        tile = HatchTile(brush.Hatch, brush.Color, FState.BackgroundOpaque, FState.BackgroundColor);
    if (!tile) {
        SetColour(FContext, brush.Color);
        return true;
    }
    cairo_set_source_surface(FContext, tile.get(), 0, 0);
    // A surface is shown once by default. Under the identity matrix the tile repeats from the
    // surface's origin, pixel for pixel.
    cairo_pattern_set_extend(cairo_get_source(FContext), CAIRO_EXTEND_REPEAT);
    return true;
}

void TMetafileDevice::ApplyFill()
{
    if (!SetBrushSource(FState.Brush))
        return;
    // Set each time, because ExcludeClip leaves the even-odd rule behind.
    cairo_set_fill_rule(FContext, FState.Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill_preserve(FContext);
}

void TMetafileDevice::ApplyStroke()
{
    const TMetafilePen& pen = FState.Pen;
    const uint32_t dashStyle = pen.Style & 0xF;
    if (dashStyle == PenNull)
        return;
    // A cosmetic pen stays one pixel wide under any mapping. Otherwise width 3 at scale 0.5 gives
    // 1.5 pixels, and width 0 is raised to 1 by the clamp.
    const double scaled = pen.Cosmetic ? 1 : pen.Width * AreaScale(LogicalToSurface());
    const double width = std::clamp(scaled, 1.0, MaxFontPixels);
    // Lengths of dashes and gaps in pen widths, indexed by style: {9, 6, 3, 6} with a pen of 2
    // pixels becomes 18, 12, 6, 12.
    static constexpr std::array<std::array<double, 6>, 5> Dashes = {{
        {}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}}};
    static constexpr std::array<int, 5> DashCounts = {0, 2, 2, 4, 6};
    if (dashStyle < Dashes.size() && DashCounts[dashStyle] > 0) {
        std::array<double, 6> dashes = Dashes[dashStyle];
        for (double& d : dashes)
            d *= width;
        cairo_set_dash(FContext, dashes.data(), DashCounts[dashStyle], 0);
    } else {
        // Solid lines and styles past the table must clear the dashes that an earlier pen left on
        // the context.
        cairo_set_dash(FContext, nullptr, 0, 0);
    }
    SetColour(FContext, pen.Color);
    cairo_set_line_width(FContext, width);
    cairo_set_line_cap(FContext, pen.Cap);
    cairo_set_line_join(FContext, pen.Join);
    cairo_stroke_preserve(FContext);
}

// Drawing from the current position inside a path continues its figure.
void TMetafileDevice::ContinueFromPosition()
{
    // Without a current point cairo would treat the first line as a mere move, and that line would
    // be lost.
    if (!FInPath || !cairo_has_current_point(FContext))
        cairo_move_to(FContext, FState.Position.X, FState.Position.Y);
}

void TMetafileDevice::MoveTo(TPointF point)
{
    // Kept in logical units, so a later change of mapping moves the position too.
    FState.Position = point;
    if (FInPath && StartShape()) {
        cairo_move_to(FContext, point.X, point.Y);
        cairo_identity_matrix(FContext);
    }
}

// Needs the matrix set by StartShape. With fromPosition the first point is already the end of a
// line, otherwise it starts a new figure.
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
    // Moves even when the mapping was unusable and nothing was drawn, so that later lines start
    // where they should.
    if (fromPosition && !points.empty())
        FState.Position = points.back();
}

void TMetafileDevice::PolyBezier(std::span<const TPointF> points, bool fromPosition)
{
    // From the position all points come in threes; otherwise the first one is the start, and at
    // least 4 are needed.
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
    // The end of the last whole curve: with 7 points, 7 / 3 * 3 - 1 = 5. Points left over make no
    // curve and are ignored.
    if (fromPosition)
        FState.Position = points[start + (points.size() - start) / 3 * 3 - 1];
}

void TMetafileDevice::PolyPolyline(std::span<const TPointF> points, std::span<const uint32_t> counts)
{
    if (!StartShape())
        return;
    size_t next = 0;
    for (uint32_t count : counts) {
        // Comparing with the points that are left cannot overflow, as next + count might. A count
        // that is too large ends the list, but the figures before it are still drawn.
        if (count > points.size() - next)
            break;
        AppendPolyline(points.subspan(next, count), false, false);
        next += count;
    }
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
    size_t next = 0;
    for (uint32_t count : counts) {
        if (count > points.size() - next)
            break;
        // All polygons join one path before it is filled, so that the fill rule can leave holes
        // where they overlap; separate fills would cover them.
        AppendPolyline(points.subspan(next, count), false, true);
        next += count;
    }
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
    // A scale of 0 cannot be inverted and would put the context into an error state, so a flat box
    // becomes a line.
    if (rx == 0 || ry == 0) {
        cairo_line_to(context, box.Left, box.Top);
        cairo_line_to(context, box.Right, box.Bottom);
        return;
    }
    cairo_save(context);
    // These calls act on points in reverse: the unit circle is scaled first and then moved to the
    // box's centre.
    cairo_translate(context, box.Left + rx, box.Top + ry);
    cairo_scale(context, rx, ry);
    if (clockwise)
        cairo_arc(context, 0, 0, 1, from, to);
    else
        cairo_arc_negative(context, 0, 0, 1, from, to);
    // The arc is already stored in surface pixels and keeps its shape when the matrix returns.
    cairo_restore(context);
}

// The angle on the unit circle of the ray from the box's centre through Point.
double AngleOf(const TRectF& box, TPointF point)
{
    const double rx = (box.Right - box.Left) / 2;
    const double ry = (box.Bottom - box.Top) / 2;
    // Dividing by the radii turns the ellipse into a circle: in a box of 200 x 100 at the origin
    // the point (200, 100) gives (1, 1), which is 45 degrees.
    const double dx = rx != 0 ? (point.X - box.Left - rx) / rx : 0;
    const double dy = ry != 0 ? (point.Y - box.Top - ry) / ry : 0;
    return std::atan2(dy, dx);
}

}  // namespace

void TMetafileDevice::RoundRectangle(const TRectF& box, double cornerWidth, double cornerHeight)
{
    // A corner cannot be larger than the box: width 50 in a box 30 wide gives a radius of 15.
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
    // Top right, bottom right, bottom left, top left: cairo joins each arc to the one before with
    // a straight line, which makes the sides, so the order matters.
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
    // Inside a path cairo would otherwise draw a line from the last point to the start of the
    // ellipse.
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
    // When continuing, the sub-path stays open and cairo itself adds the line from the current
    // point to the arc's start.
    if (!fromPosition)
        cairo_new_sub_path(FContext);
    AppendEllipticArc(FContext, box, from, to, FState.ArcClockwise);
}

void TMetafileDevice::Arc(const TRectF& box, TPointF start, TPointF end, TArcKind kind, bool fromPosition)
{
    if (!StartShape())
        return;
    // A pie starts at the centre: cairo adds the line out to the arc, and closing adds the line
    // back. Other closed kinds join the ends of the arc directly.
    if (kind == TArcKind::Pie)
        cairo_move_to(FContext, (box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    else if (fromPosition)
        ContinueFromPosition();
    AppendArc(box, start, end, fromPosition || kind == TArcKind::Pie);
    if (fromPosition) {
        double x, y;
        // Must be read before the figure is closed, which moves the current point back to its
        // start. The shape's matrix is still set, so the answer is in logical units.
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
    // Degrees count against the direction of cairo's angles, hence the minus signs: start 90 and
    // sweep 45 run from -pi/2 to -3pi/4.
    const double from = -startDegrees * std::numbers::pi / 180;
    // At most ten turns in either direction.
    const double to = from - std::clamp(sweepDegrees, -3600.0, 3600.0) * std::numbers::pi / 180;
    // The line from the position to the start of the arc belongs to the figure.
    ContinueFromPosition();
    if (to < from)
        cairo_arc_negative(FContext, centre.X, centre.Y, radius, from, to);
    else
        cairo_arc(FContext, centre.X, centre.Y, radius, from, to);
    double x, y;
    // Read before FinishShape, which resets the matrix and may clear the path.
    cairo_get_current_point(FContext, &x, &y);
    FState.Position = {x, y};
    FinishShape(false, true);
}

void TMetafileDevice::SetPixel(TPointF point, TColorRef color)
{
    // A square of one logical unit, so it grows and shrinks with the mapping.
    FillRectangle({point.X, point.Y, point.X + 1, point.Y + 1}, color);
}

void TMetafileDevice::FillRectangle(const TRectF& box, TColorRef color)
{
    // Paints at once with no pen. cairo_fill uses up the context's path, so inside a path it would
    // destroy what has been collected.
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
    // With a null brush nothing was filled, and the rectangle would remain in the path.
    cairo_new_path(FContext);
}

void TMetafileDevice::BeginPath()
{
    // Releases a finished path that was never used.
    AbortPath();
    cairo_new_path(FContext);
    FInPath = true;
}

void TMetafileDevice::EndPath()
{
    if (!FInPath)
        return;
    FInPath = false;
    // Stored in surface pixels, so later changes of the mapping do not move it. BeginPath has
    // already cleared FPath, so nothing is overwritten.
    FPath = cairo_copy_path(FContext);
    cairo_new_path(FContext);
}

void TMetafileDevice::CloseFigure()
{
    if (FInPath)
        cairo_close_path(FContext);
}

// Also the last step of the calls that use the stored path, so each path serves once.
void TMetafileDevice::AbortPath()
{
    FInPath = false;
    if (FPath)
        cairo_path_destroy(FPath);
    FPath = nullptr;
}

void TMetafileDevice::FillPath()
{
    if (!FPath)
        return;
    cairo_new_path(FContext);
    // Appended under the identity matrix, as it was copied, so the points return unchanged.
    cairo_append_path(FContext, FPath);
    ApplyFill();
    cairo_new_path(FContext);
    AbortPath();
}

void TMetafileDevice::StrokePath()
{
    if (!FPath)
        return;
    cairo_new_path(FContext);
    cairo_append_path(FContext, FPath);
    ApplyStroke();
    cairo_new_path(FContext);
    AbortPath();
}

void TMetafileDevice::StrokeAndFillPath()
{
    if (!FPath)
        return;
    cairo_new_path(FContext);
    cairo_append_path(FContext, FPath);
    // Stroking second keeps the inner half of the line visible.
    ApplyFill();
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
    // The clip can only shrink this way; RestoreState brings back the wider one saved before.
    cairo_clip(FContext);
    AbortPath();
}

// Chooses the font on the context, sized in surface pixels.
void TMetafileDevice::SetFont(double& ascent, double& descent, double& size)
{
    const TMetafileFont& font = FState.Font;
    const char* family = font.Face.empty() ? "sans-serif" : font.Face.c_str();
    cairo_select_font_face(FContext, family, font.Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.Weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    const double scale = VerticalScale(LogicalToSurface());
    // A negative height is the letter size itself, so its absolute value is used as it is.
    size = font.Height == 0 ? DefaultFontPixels * AreaScale(FDeviceToSurface) : std::abs(font.Height) * scale;
    size = std::clamp(size, 0.0, MaxFontPixels);
    cairo_set_font_size(FContext, size);
    cairo_font_extents_t extents;
    cairo_font_extents(FContext, &extents);
    // A positive height is the whole cell, ascent and descent together.
    if (font.Height > 0 && extents.ascent + extents.descent > 0) {
        // Corrects the size by wanted over measured height: wanted 20 with a measured cell of 24
        // gives 20 * 20 / 24, about 16.7, whose cell is about 20 high.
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
    // Painted first so that the letters lie on top; inside a path it does nothing.
    if (options.Opaque)
        FillRectangle(options.Box, FState.BackgroundColor);
    // With this flag the text starts at the current position and the given point is ignored.
    if (FState.TextAlign & AlignUpdatePosition)
        reference = FState.Position;
    cairo_save(FContext);
    if (options.Clipped) {
        cairo_new_path(FContext);
        cairo_set_matrix(FContext, &m);
        const TRectF& b = options.Box;
        cairo_rectangle(FContext, b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
        cairo_identity_matrix(FContext);
        // Holds for this text alone, thanks to the save and restore around it.
        cairo_clip(FContext);
    }
    double x = reference.X;
    double y = reference.Y;
    // Just the reference point is mapped. The letters are sized in pixels by SetFont, so the
    // mapping does not shear or mirror them.
    cairo_matrix_transform_point(&m, &x, &y);
    cairo_identity_matrix(FContext);
    cairo_translate(FContext, x, y);
    // Tenths of a degree, counter-clockwise: 900 * pi / 1800 is a quarter turn, negated because
    // cairo's angles run the other way.
    cairo_rotate(FContext, -FState.Font.Escapement * std::numbers::pi / 1800);
    double ascent, descent, size;
    SetFont(ascent, descent, size);
    cairo_text_extents_t extents;
    cairo_text_extents(FContext, utf8.c_str(), &extents);
    // Centre and baseline must match in full and are tested first, since a flag of several bits
    // may share one with the right or bottom flag.
    const uint32_t align = FState.TextAlign;
    const double dx = (align & AlignCentre) == AlignCentre ? -extents.x_advance / 2
                      : (align & AlignRight)               ? -extents.x_advance
                                                           : 0;
    // From the reference to the baseline: down by the ascent for text hanging from it, up by the
    // descent for text standing on it.
    const double dy = (align & AlignBaseline) == AlignBaseline ? 0 : (align & AlignBottom) ? -descent : ascent;
    if (FState.BackgroundOpaque && !FInPath) {
        cairo_rectangle(FContext, dx, dy - ascent, extents.x_advance, ascent + descent);
        SetColour(FContext, FState.BackgroundColor);
        cairo_fill(FContext);
    }
    // The fill above used up the path, so the start of the text is set after it.
    cairo_move_to(FContext, dx, dy);
    if (FInPath) {
        cairo_text_path(FContext, utf8.c_str());
    } else {
        SetColour(FContext, FState.TextColor);
        cairo_show_text(FContext, utf8.c_str());
    }
    // The path is not part of what cairo saves, so letter outlines added to it remain.
    cairo_restore(FContext);
    // Pixels are divided by the scale to get logical units: an advance of 50 at scale 2 moves the
    // position by 25. The sign of xx serves a mirrored axis, and a scale of 0 must not divide.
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
    // A source size of 0 would be a division by zero below.
    if (!draws || FInPath || sourceWidth == 0 || sourceHeight == 0)
        return;
    cairo_matrix_t m = LogicalToSurface();
    // On a point these steps act in reverse: source 10 to 20 onto 100 to 140 has scale 4, so 15
    // lands at (15 - 10) * 4 + 100 = 120.
    cairo_matrix_translate(&m, destination.Left, destination.Top);
    cairo_matrix_scale(&m, (destination.Right - destination.Left) / sourceWidth,
                       (destination.Bottom - destination.Top) / sourceHeight);
    cairo_matrix_translate(&m, -source.Left, -source.Top);
    // A destination without width or height ends here too, since its matrix has no inverse.
    if (!Usable(m))
        return;
    cairo_save(FContext);
    cairo_new_path(FContext);
    cairo_set_matrix(FContext, &m);
    cairo_set_source_surface(FContext, picture, 0, 0);
    // Repeats the edge pixels outwards, so that smoothing does not blend the border with
    // transparency.
    cairo_pattern_set_extend(cairo_get_source(FContext), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(FContext), FState.StretchSmoothly ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    // In source coordinates, because the matrix now maps the picture itself.
    cairo_rectangle(FContext, source.Left, source.Top, sourceWidth, sourceHeight);
    cairo_set_operator(FContext, op);
    cairo_fill(FContext);
    // Also brings back the usual operator for the shapes that follow.
    cairo_restore(FContext);
}

void TMetafileDevice::PatternBlit(const TRectF& destination, uint32_t rasterOp)
{
    // The whole code is compared here, unlike in OperatorFor, and an operation not listed draws
    // nothing.
    switch (rasterOp) {
    case 0x00000042: FillRectangle(destination, 0); break;         // black
    case 0x00FF0062: FillRectangle(destination, 0xFFFFFF); break;  // white
    case 0x00F00021:                                               // the brush
    case 0x005A0049: FillWithBrush(destination); break;            // the brush, inverted in files rarely
    default: break;
    }
}
