/*
 * Holds the drawing state that metafile records act on, such as the selected objects, the mapping
 * and the world transform, next to a cairo context. Objects live in a table and are copied into
 * the state when selected, so deleting one later does not change what is selected. Mapping calls
 * only store numbers; LogicalToSurface works out the matrix afresh when it is needed. The clip
 * exists only in cairo, so the saved states and cairo's own stack must move in step.
 */
#include "formats/metafile/metafile_device.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "formats/metafile/metafile_cairo.h"

using namespace metafile_cairo;

namespace {

// No file may make the object table larger than the formats can index.
constexpr size_t MaxObjects = 65536;
// Saved states beyond this depth are not kept (nor restored).
constexpr size_t MaxSavedStates = 4096;

// Millimetres a logical unit stands for in the metric modes.
double MillimetresPerUnit(int mode)
{
    switch (mode) {
    case MapLoMetric: return 0.1;
    case MapHiMetric: return 0.01;
    case MapLoEnglish: return 0.254;
    case MapHiEnglish: return 0.0254;
    case MapTwips: return 25.4 / 1440;
    // Zero tells PageTransform that the mode is not a metric one.
    default: return 0;
    }
}


TMetafileObject StockObject(uint32_t number)
{
    static constexpr std::array<TColorRef, 5> BrushGreys = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
    if (number < BrushGreys.size())
        return TMetafileBrush{BrushSolid, BrushGreys[number], 0, nullptr};
    switch (number) {
    case 5: return TMetafileBrush{BrushNull, 0, 0, nullptr};
    case 6: return TMetafilePen{PenSolid, 0, 0xFFFFFF};
    case 7: return TMetafilePen{PenSolid, 0, 0};
    case 8: return TMetafilePen{PenNull, 0, 0};
    case 18: return TMetafileBrush{};
    case 19: return TMetafilePen{};
    default: return number >= 10 && number <= 17 ? TMetafileObject{TMetafileFont{}} : TMetafileObject{};
    }
}

}  // namespace

TMetafileDevice::TMetafileDevice(cairo_surface_t* surface, const cairo_matrix_t& deviceToSurface)
    : FContext(cairo_create(surface)), FDeviceToSurface(deviceToSurface)
{
    FState.World = Identity();
}

TMetafileDevice::~TMetafileDevice()
{
    if (FPath)
        cairo_path_destroy(FPath);
    cairo_destroy(FContext);
}

void TMetafileDevice::SetObjectTableSize(size_t size)
{
    FObjects.resize(std::min(size, MaxObjects));
}

// Takes the lowest free slot: with slots 0 to 2 filled and 1 deleted, the next object lands in 1.
// Without a free slot the table grows, and once it is at MaxObjects the object is dropped.
void TMetafileDevice::CreateObject(TMetafileObject object)
{
    for (auto& slot : FObjects)
        if (std::holds_alternative<std::monostate>(slot)) {
            slot = std::move(object);
            return;
        }
    if (FObjects.size() < MaxObjects)
        FObjects.push_back(std::move(object));
}

// The caller names the slot, so an object already there is replaced. Index 9 in a table of 4 grows
// it to 10.
void TMetafileDevice::CreateObjectAt(uint32_t index, TMetafileObject object)
{
    if (index >= MaxObjects)
        return;
    if (index >= FObjects.size())
        FObjects.resize(index + 1);
    FObjects[index] = std::move(object);
}

// An object that is no pen, brush or font, such as a deleted slot, leaves the state as it was.
void TMetafileDevice::Select(const TMetafileObject& object)
{
    if (const auto* pen = std::get_if<TMetafilePen>(&object))
        FState.Pen = *pen;
    else if (const auto* brush = std::get_if<TMetafileBrush>(&object))
        FState.Brush = *brush;
    else if (const auto* font = std::get_if<TMetafileFont>(&object))
        FState.Font = *font;
}

void TMetafileDevice::SelectObject(uint32_t index)
{
    if (index < FObjects.size())
        Select(FObjects[index]);
}

void TMetafileDevice::SelectStockObject(uint32_t stockNumber)
{
    Select(StockObject(stockNumber));
}

void TMetafileDevice::DeleteObject(uint32_t index)
{
    // The slot is emptied rather than erased, which keeps the other indices valid.
    if (index < FObjects.size())
        FObjects[index] = std::monostate{};
}

void TMetafileDevice::SetWindowExt(TPointF ext)
{
    // PageTransform divides by this extent, so a zero on either axis leaves the old one in force.
    if (ext.X != 0 && ext.Y != 0)
        FState.WindowExt = ext;
}

void TMetafileDevice::SetViewportExt(TPointF ext)
{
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

// An extent of 200 scaled by 3/4 becomes 150. A zero numerator changes nothing, because
// SetWindowExt turns the result down.
void TMetafileDevice::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom != 0 && yDenom != 0)
        SetWindowExt({FState.WindowExt.X * xNum / xDenom, FState.WindowExt.Y * yNum / yDenom});
}

void TMetafileDevice::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom != 0 && yDenom != 0)
        SetViewportExt({FState.ViewportExt.X * xNum / xDenom, FState.ViewportExt.Y * yNum / yDenom});
}

// Cairo applies the first operand of a multiplication first. With a world that shifts by 10 and a
// transform that doubles, x = 5 becomes 5 * 2 + 10 = 20 in mode 2 and (5 + 10) * 2 = 30 in mode 3.
void TMetafileDevice::ModifyWorldTransform(const cairo_matrix_t& transform, uint32_t mode)
{
    cairo_matrix_t result;
    switch (mode) {
    case 1: FState.World = Identity(); break;
    case 2: cairo_matrix_multiply(&result, &transform, &FState.World); FState.World = result; break;
    case 3: cairo_matrix_multiply(&result, &FState.World, &transform); FState.World = result; break;
    case 4: FState.World = transform; break;
    default: break;
    }
}

void TMetafileDevice::SetPixelsPerMillimetre(double x, double y)
{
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
        // Logical y runs upwards in the metric modes while surface rows run downwards, hence the
        // sign.
        sy = -mm * FPixelsPerMillimetreY;
    } else if (s.MapMode == MapIsotropic || s.MapMode == MapAnisotropic) {
        sx = s.ViewportExt.X / s.WindowExt.X;
        sy = s.ViewportExt.Y / s.WindowExt.Y;
        // Both axes take the smaller magnitude but keep their own direction: 2 and -0.5 become 0.5
        // and -0.5.
        if (s.MapMode == MapIsotropic) {
            const double scale = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(scale, sx);
            sy = std::copysign(scale, sy);
        }
    }
    cairo_matrix_t page;
    // The offsets make the window origin land on the viewport origin. With a window origin of 100,
    // a scale of 0.5 and a viewport origin of 0, the offset is -50 and logical 100 maps to 0.
    cairo_matrix_init(&page, sx, 0, 0, sy, s.ViewportOrg.X - s.WindowOrg.X * sx, s.ViewportOrg.Y - s.WindowOrg.Y * sy);
    return page;
}

cairo_matrix_t TMetafileDevice::LogicalToSurface() const
{
    const cairo_matrix_t page = PageTransform();
    cairo_matrix_t worldPage;
    // The order matters: world first, then page, then the placement on the surface.
    cairo_matrix_multiply(&worldPage, &FState.World, &page);
    cairo_matrix_t result;
    cairo_matrix_multiply(&result, &worldPage, &FDeviceToSurface);
    return result;
}

void TMetafileDevice::SaveState()
{
    if (FSaved.size() >= MaxSavedStates)
        return;
    FSaved.push_back(FState);
    cairo_save(FContext);
}

void TMetafileDevice::RestoreState(int which)
{
    // Negative numbers count back from the latest save, positive ones name a level counted from 1.
    // With three states saved, -1 undoes one save and 2 undoes 3 + 1 - 2 = 2. Here 0 gives 4 and 9
    // gives 0, and both are turned down below.
    const size_t count = which < 0 ? size_t(-int64_t(which)) : FSaved.size() + 1 - std::min<size_t>(which, FSaved.size() + 1);
    if (count == 0 || count > FSaved.size())
        return;
    for (size_t i = 0; i < count; ++i)
        cairo_restore(FContext);
    FState = FSaved[FSaved.size() - count];
    FSaved.resize(FSaved.size() - count);
}

void TMetafileDevice::IntersectClip(const TRectF& box)
{
    const cairo_matrix_t m = LogicalToSurface();
    if (!Usable(m))
        return;
    // Clipping uses up the current path, so a path under construction is set aside and appended
    // again afterwards. It returns to its place only if the context has the identity matrix on
    // entry.
    cairo_path_t* kept = cairo_copy_path(FContext);
    cairo_new_path(FContext);
    cairo_set_matrix(FContext, &m);
    cairo_rectangle(FContext, box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
    // Cairo converts points as they are added, so the box stays where it is when the matrix is
    // reset.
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
    // The outer rectangle covers the present clip with a pixel to spare, and the box becomes a
    // hole in it: under the even-odd rule a point within both counts as outside. A part of the box
    // beyond the outer rectangle adds nothing, since cairo_clip can only shrink the old clip.
    cairo_rectangle(FContext, x1 - 1, y1 - 1, x2 - x1 + 2, y2 - y1 + 2);
    cairo_set_matrix(FContext, &m);
    cairo_rectangle(FContext, box.Left, box.Top, box.Right - box.Left, box.Bottom - box.Top);
    cairo_identity_matrix(FContext);
    cairo_set_fill_rule(FContext, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(FContext);
    cairo_append_path(FContext, kept);
    cairo_path_destroy(kept);
}

