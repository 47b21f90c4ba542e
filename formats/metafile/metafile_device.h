#pragma once
// What a metafile's records act on: the drawing state of a device context
// (objects, colours, mapping, text settings, the current position) and the
// drawing itself, which cairo rasterises onto an image surface. The two record
// formats (.wmf, .emf) each have a player that turns records into these calls.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "formats/metafile/metafile_geometry.h"

// Pen styles, brush styles and mapping modes keep their numbers from the files.
enum : uint32_t { PenSolid = 0, PenDash = 1, PenDot = 2, PenDashDot = 3, PenDashDotDot = 4, PenNull = 5 };
enum : uint32_t { BrushSolid = 0, BrushNull = 1, BrushHatched = 2 };
enum : int { MapText = 1, MapLoMetric = 2, MapHiMetric = 3, MapLoEnglish = 4, MapHiEnglish = 5, MapTwips = 6,
             MapIsotropic = 7, MapAnisotropic = 8 };

struct TMetafilePen {
    uint32_t Style = PenSolid;  // low nibble: the dash style
    double Width = 0;           // logical units; 0 is one pixel
    TColorRef Color = 0;
    bool Cosmetic = false;      // one pixel whatever the width
    cairo_line_cap_t Cap = CAIRO_LINE_CAP_ROUND;
    cairo_line_join_t Join = CAIRO_LINE_JOIN_ROUND;
};

// A pattern brush keeps its picture; copies share it.
struct TMetafileBrush {
    uint32_t Style = BrushSolid;
    TColorRef Color = 0xFFFFFF;
    uint32_t Hatch = 0;
    std::shared_ptr<cairo_surface_t> Picture;
};

struct TMetafileFont {
    double Height = 0;      // logical units; negative: the em height, positive: the cell height
    double Escapement = 0;  // tenths of a degree, counter-clockwise
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::string Face;
};

// Palettes and regions take a slot in the object table but are not drawn with.
using TMetafileObject = std::variant<std::monostate, TMetafilePen, TMetafileBrush, TMetafileFont>;

// Text alignment bits.
enum : uint32_t { AlignUpdatePosition = 1, AlignRight = 2, AlignCentre = 6, AlignBottom = 8, AlignBaseline = 24 };

struct TTextOptions {
    bool Opaque = false;   // fill Box with the background colour first
    bool Clipped = false;  // draw only inside Box
    TRectF Box;
};

enum class TArcKind { Open, Pie, Chord };

class TMetafileDevice {
public:
    // Draws onto Surface; DeviceToSurface maps the device units of the
    // records' page space onto its pixels.
    TMetafileDevice(cairo_surface_t* surface, const cairo_matrix_t& deviceToSurface);
    ~TMetafileDevice();
    TMetafileDevice(const TMetafileDevice&) = delete;
    TMetafileDevice& operator=(const TMetafileDevice&) = delete;

    // Object table: WMF files fill the lowest free slot, EMF files name it.
    void SetObjectTableSize(size_t size);
    void CreateObject(TMetafileObject object);
    void CreateObjectAt(uint32_t index, TMetafileObject object);
    void SelectObject(uint32_t index);
    void SelectStockObject(uint32_t stockNumber);
    void DeleteObject(uint32_t index);

    void SetTextColor(TColorRef color) { FState.TextColor = color; }
    void SetBackgroundColor(TColorRef color) { FState.BackgroundColor = color; }
    void SetBackgroundOpaque(bool opaque) { FState.BackgroundOpaque = opaque; }
    void SetPolygonFillWinding(bool winding) { FState.Winding = winding; }
    void SetTextAlign(uint32_t align) { FState.TextAlign = align; }
    void SetArcClockwise(bool clockwise) { FState.ArcClockwise = clockwise; }
    // Pictures are stretched by nearest pixel unless the file asks for halftone.
    void SetStretchSmoothly(bool smoothly) { FState.StretchSmoothly = smoothly; }

    // Mapping from logical to device units.
    void SetMapMode(int mode) { FState.MapMode = mode; }
    void SetWindowOrg(TPointF org) { FState.WindowOrg = org; }
    void SetWindowExt(TPointF ext);
    void SetViewportOrg(TPointF org) { FState.ViewportOrg = org; }
    void SetViewportExt(TPointF ext);
    void OffsetWindowOrg(TPointF by);
    void OffsetViewportOrg(TPointF by);
    void ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void SetWorldTransform(const cairo_matrix_t& transform) { FState.World = transform; }
    // 1: identity, 2: before the current one, 3: after it.
    void ModifyWorldTransform(const cairo_matrix_t& transform, uint32_t mode);
    // The device's metric resolution for the metric mapping modes.
    void SetPixelsPerMillimetre(double x, double y);

    void SaveState();
    // Relative (negative: that many saves back) or, for EMF files, either.
    void RestoreState(int which);

    void IntersectClip(const TRectF& box);
    void ExcludeClip(const TRectF& box);

    // Current position and lines.
    void MoveTo(TPointF point);
    TPointF Position() const { return FState.Position; }
    void LineTo(TPointF point);
    void Polyline(std::span<const TPointF> points, bool fromPosition);
    void PolyBezier(std::span<const TPointF> points, bool fromPosition);
    void PolyPolyline(std::span<const TPointF> points, std::span<const uint32_t> counts);
    void Polygon(std::span<const TPointF> points);
    void PolyPolygon(std::span<const TPointF> points, std::span<const uint32_t> counts);
    void Rectangle(const TRectF& box);
    void RoundRectangle(const TRectF& box, double cornerWidth, double cornerHeight);
    void Ellipse(const TRectF& box);
    void Arc(const TRectF& box, TPointF start, TPointF end, TArcKind kind, bool fromPosition = false);
    void AngleArc(TPointF centre, double radius, double startDegrees, double sweepDegrees);
    void SetPixel(TPointF point, TColorRef color);
    void FillRectangle(const TRectF& box, TColorRef color);
    void FillWithBrush(const TRectF& box);

    // Path brackets: drawing between Begin and End builds the path instead.
    void BeginPath();
    void EndPath();
    void CloseFigure();
    void AbortPath();
    void FillPath() { PaintPath(true, false); }
    void StrokePath() { PaintPath(false, true); }
    void StrokeAndFillPath() { PaintPath(true, true); }
    void ClipToPath();

    void Text(TPointF reference, const std::string& utf8, const TTextOptions& options);

    // Source is a picture in surface pixels; Destination is logical.
    void DrawPicture(cairo_surface_t* picture, const TRectF& source, const TRectF& destination, uint32_t rasterOp);
    // Raster operations without a source: brush, black, white.
    void PatternBlit(const TRectF& destination, uint32_t rasterOp);

private:
    struct TState {
        TMetafilePen Pen;
        TMetafileBrush Brush;
        TMetafileFont Font;
        TColorRef TextColor = 0;
        TColorRef BackgroundColor = 0xFFFFFF;
        bool BackgroundOpaque = true;
        bool Winding = false;
        bool ArcClockwise = false;
        bool StretchSmoothly = false;
        uint32_t TextAlign = 0;
        int MapMode = MapText;
        TPointF WindowOrg;
        TPointF WindowExt{1, 1};
        TPointF ViewportOrg;
        TPointF ViewportExt{1, 1};
        cairo_matrix_t World;
        TPointF Position;
    };

    void Select(const TMetafileObject& object);
    void PaintPath(bool fill, bool stroke);
    cairo_matrix_t LogicalToSurface() const;
    cairo_matrix_t PageTransform() const;
    bool StartShape();
    void FinishShape(bool fill, bool stroke);
    void ApplyFill();
    void ApplyStroke();
    bool DashesTooMany(double penWidth) const;
    bool SetBrushSource(const TMetafileBrush& brush);
    void AppendArc(const TRectF& box, TPointF start, TPointF end, bool fromPosition);
    void ContinueFromPosition();
    void AppendPolyline(std::span<const TPointF> points, bool fromPosition, bool close);
    void AppendFigures(std::span<const TPointF> points, std::span<const uint32_t> counts, bool close);
    void SetFont(double& ascent, double& descent, double& size);

    cairo_t* FContext;
    cairo_matrix_t FDeviceToSurface;
    double FPixelsPerMillimetreX = 96 / 25.4;
    double FPixelsPerMillimetreY = 96 / 25.4;
    TState FState;
    std::vector<TState> FSaved;
    std::vector<TMetafileObject> FObjects;
    bool FInPath = false;
    cairo_path_t* FPath = nullptr;
};
