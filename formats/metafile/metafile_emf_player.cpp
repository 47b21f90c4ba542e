/*
 * Reads an enhanced metafile from memory and replays its records as calls on a metafile device.
 * The frame is read from the header first, since playing needs its handle count and pixel density
 * to set up the device. One walk over the records serves both the completeness check, which looks
 * at nothing but the chain of sizes, and the playing, which filters each record by type and
 * consistency before handing it on. The player keeps no drawing state of its own: objects,
 * mapping, position and paths all live in the device, so records must be played in file order.
 */
#include "formats/metafile/metafile_emf_player.h"

#include <uemf.h>
#include <uemf_safe.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "platform/endian_bytes.h"
#include "formats/metafile/metafile_dib.h"
#include "formats/metafile/metafile_records.h"

namespace {

constexpr uint32_t EmfSignature = 0x464D4520;  // " EMF"
// Set in a select record's index when it names a stock object instead of a slot in the file's
// object table.
constexpr uint32_t StockObjectBit = 0x80000000;
// Style bit of an extended pen whose width is in logical units; without it the pen is cosmetic.
constexpr uint32_t GeometricPen = 0x00010000;
// Each record opens with its type and its size, 4 bytes each, so the first field of its own is at
// offset 8.
constexpr size_t RecordHeader = 8;
constexpr uint32_t HalftoneStretching = 4;

// The record types drawn; all others are passed over unread.
constexpr auto PlayedTypes = [] {
    // Built at compile time and indexed by record type. A type handled in one of the Play methods
    // must also be listed here, or its records never reach the player.
    std::array<bool, U_EMR_MAX + 1> played{};
    for (uint32_t type : {
        U_EMR_ABORTPATH, U_EMR_ANGLEARC, U_EMR_ARC, U_EMR_ARCTO, U_EMR_BEGINPATH, U_EMR_BITBLT, U_EMR_CHORD,
        U_EMR_CLOSEFIGURE, U_EMR_CREATEBRUSHINDIRECT, U_EMR_CREATEDIBPATTERNBRUSHPT, U_EMR_CREATEMONOBRUSH,
        U_EMR_CREATEPALETTE, U_EMR_CREATEPEN, U_EMR_DELETEOBJECT, U_EMR_ELLIPSE, U_EMR_ENDPATH,
        U_EMR_EXCLUDECLIPRECT, U_EMR_EXTCREATEFONTINDIRECTW, U_EMR_EXTCREATEPEN, U_EMR_FILLPATH,
        U_EMR_INTERSECTCLIPRECT, U_EMR_LINETO, U_EMR_MODIFYWORLDTRANSFORM, U_EMR_MOVETOEX, U_EMR_PIE,
        U_EMR_RECTANGLE, U_EMR_RESTOREDC, U_EMR_ROUNDRECT, U_EMR_SAVEDC, U_EMR_SCALEVIEWPORTEXTEX,
        U_EMR_SCALEWINDOWEXTEX, U_EMR_SELECTCLIPPATH, U_EMR_SELECTOBJECT, U_EMR_SETARCDIRECTION, U_EMR_SETBKCOLOR,
        U_EMR_SETBKMODE, U_EMR_SETDIBITSTODEVICE, U_EMR_SETMAPMODE, U_EMR_SETPIXELV, U_EMR_SETPOLYFILLMODE,
        U_EMR_SETSTRETCHBLTMODE, U_EMR_SETTEXTALIGN, U_EMR_SETTEXTCOLOR, U_EMR_SETVIEWPORTEXTEX,
        U_EMR_SETVIEWPORTORGEX, U_EMR_SETWINDOWEXTEX, U_EMR_SETWINDOWORGEX, U_EMR_SETWORLDTRANSFORM,
        U_EMR_STRETCHBLT, U_EMR_STRETCHDIBITS, U_EMR_STROKEANDFILLPATH, U_EMR_STROKEPATH, U_EMR_POLYLINE,
        U_EMR_POLYLINE16, U_EMR_POLYLINETO, U_EMR_POLYLINETO16, U_EMR_POLYGON, U_EMR_POLYGON16, U_EMR_POLYBEZIER,
        U_EMR_POLYBEZIER16, U_EMR_POLYBEZIERTO, U_EMR_POLYBEZIERTO16, U_EMR_POLYPOLYLINE, U_EMR_POLYPOLYLINE16,
        U_EMR_POLYPOLYGON, U_EMR_POLYPOLYGON16, U_EMR_EXTTEXTOUTW, U_EMR_EXTTEXTOUTA,
         })
        played[type] = true;
    return played;
}();

// Fields by their offset in the record, each checked against its end.
class TFields {
public:
    explicit TFields(const TRecordBytes& record) : FBytes(record.Data(), record.Size()) {}
    // A field past the record's end reads as zero, and the readers below inherit that. A zero may
    // therefore mean a short record as well as a stored zero.
    uint32_t U32(size_t at) const { return FBytes.Read32(at).value_or(0); }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    // The stored bits are taken over as a float; a numeric conversion would turn 0x3F800000 into
    // about a billion instead of 1.0.
    float F32(size_t at) const { return std::bit_cast<float>(U32(at)); }
    TPointF Point(size_t at) const { return {double(I32(at)), double(I32(at + 4))}; }
    TRectF Rect(size_t at) const { return {double(I32(at)), double(I32(at + 4)), double(I32(at + 8)), double(I32(at + 12))}; }
    // The six floats are stored in the order cairo takes them: xx, yx, xy, yy, then the two
    // offsets.
    cairo_matrix_t Transform(size_t at) const
    {
        cairo_matrix_t m;
        cairo_matrix_init(&m, F32(at), F32(at + 4), F32(at + 8), F32(at + 12), F32(at + 16), F32(at + 20));
        return m;
    }

private:
    TEndianBytes FBytes;
};

// Makes edges from a corner and a size: (10, 20) with size (30, 40) gives 10, 20, 40, 60. A
// negative size is kept and leaves Right below Left or Bottom below Top.
TRectF Box(TPointF at, TPointF size) { return {at.X, at.Y, at.X + size.X, at.Y + size.Y}; }

// Each record, until the end-of-file record (answers true) or a record whose
// size cannot be right.
template <class Visit>
bool ForEachRecord(std::span<const uint8_t> bytes, Visit visit)
{
    const TEndianBytes file(bytes.data(), bytes.size());
    // The size counts the 8-byte header itself. Less than 8 could not even cover the header, and a
    // size of 0 would leave the walk on the same record; sizes must also be multiples of 4.
    const auto measure = [&file](size_t offset) -> std::optional<TRecordExtent> {
        if (!file.Holds(offset, RecordHeader))
            return std::nullopt;
        const uint32_t size = *file.Read32(offset + 4);
        if (size < RecordHeader || size % 4 != 0)
            return std::nullopt;
        return TRecordExtent{*file.Read32(offset), size};
    };
    return WalkRecords(0, bytes.size(), U_EMR_EOF, measure, [&](uint32_t type, size_t offset, size_t size) {
        // Each record is cut out of the file, so the offsets stored in its fields count from its
        // own first byte.
        visit(type, TRecordBytes(bytes.subspan(offset, size)));
        return true;
    });
}

// Sorts records into groups and translates each into device calls. It holds only a reference, so
// the device must outlive it.
class TEmfPlayer {
public:
    explicit TEmfPlayer(TMetafileDevice& device) : FDevice(device) {}
    void Play(uint32_t type, const TRecordBytes& record);

private:
    void PlayState(uint32_t type, const TRecordBytes& record);
    void PlayMapping(uint32_t type, const TRecordBytes& record);
    void PlayObject(uint32_t type, const TRecordBytes& record);
    void PlayShape(uint32_t type, const TRecordBytes& record);
    void PlayPoly(uint32_t type, const TRecordBytes& record);
    void PlayPath(uint32_t type);
    void PlayText(uint32_t type, const TRecordBytes& record);
    void PlayPicture(uint32_t type, const TRecordBytes& record);
    void DrawPicture(const TRecordBytes& record, size_t infoField, TRectF source, const TRectF& destination,
                     uint32_t rasterOp);

    TMetafileDevice& FDevice;
};

// Every group is offered the record and passes over types it does not know. No type is handled by
// two groups, so at most one acts and the order of these calls does not matter; a type added to a
// second group would be played twice.
void TEmfPlayer::Play(uint32_t type, const TRecordBytes& record)
{
    PlayState(type, record);
    PlayMapping(type, record);
    PlayObject(type, record);
    PlayShape(type, record);
    PlayPoly(type, record);
    PlayPath(type);
    PlayText(type, record);
    PlayPicture(type, record);
}

// These records keep their value directly after the header, at offset 8. For the background mode,
// the fill mode and the arc direction, 2 selects opaque, winding and clockwise; any other value
// selects the opposite.
void TEmfPlayer::PlayState(uint32_t type, const TRecordBytes& record)
{
    const TFields f(record);
    switch (type) {
    case U_EMR_SETBKCOLOR: FDevice.SetBackgroundColor(f.U32(8)); break;
    case U_EMR_SETTEXTCOLOR: FDevice.SetTextColor(f.U32(8)); break;
    case U_EMR_SETBKMODE: FDevice.SetBackgroundOpaque(f.U32(8) == 2); break;
    case U_EMR_SETPOLYFILLMODE: FDevice.SetPolygonFillWinding(f.U32(8) == 2); break;
    case U_EMR_SETTEXTALIGN: FDevice.SetTextAlign(f.U32(8)); break;
    case U_EMR_SETSTRETCHBLTMODE: FDevice.SetStretchSmoothly(f.U32(8) == HalftoneStretching); break;
    case U_EMR_SETARCDIRECTION: FDevice.SetArcClockwise(f.U32(8) == 2); break;
    case U_EMR_SAVEDC: FDevice.SaveState(); break;
    // Read as signed, because a negative number counts saves backwards: -1 goes back to the latest
    // one.
    case U_EMR_RESTOREDC: FDevice.RestoreState(f.I32(8)); break;
    case U_EMR_INTERSECTCLIPRECT: FDevice.IntersectClip(f.Rect(8)); break;
    case U_EMR_EXCLUDECLIPRECT: FDevice.ExcludeClip(f.Rect(8)); break;
    case U_EMR_MOVETOEX: FDevice.MoveTo(f.Point(8)); break;
    default: break;
    }
}

// Stores the mapping settings in the device one at a time, as the file gives them. Points drawn
// later depend on them, so a mapping record must take effect before the shapes that follow it.
void TEmfPlayer::PlayMapping(uint32_t type, const TRecordBytes& record)
{
    const TFields f(record);
    switch (type) {
    case U_EMR_SETMAPMODE: FDevice.SetMapMode(f.I32(8)); break;
    case U_EMR_SETWINDOWEXTEX: FDevice.SetWindowExt(f.Point(8)); break;
    case U_EMR_SETWINDOWORGEX: FDevice.SetWindowOrg(f.Point(8)); break;
    case U_EMR_SETVIEWPORTEXTEX: FDevice.SetViewportExt(f.Point(8)); break;
    case U_EMR_SETVIEWPORTORGEX: FDevice.SetViewportOrg(f.Point(8)); break;
    // The four integers are the horizontal numerator and denominator, then the vertical pair.
    case U_EMR_SCALEWINDOWEXTEX: FDevice.ScaleWindowExt(f.I32(8), f.I32(12), f.I32(16), f.I32(20)); break;
    case U_EMR_SCALEVIEWPORTEXTEX: FDevice.ScaleViewportExt(f.I32(8), f.I32(12), f.I32(16), f.I32(20)); break;
    case U_EMR_SETWORLDTRANSFORM: FDevice.SetWorldTransform(f.Transform(8)); break;
    // The matrix is six 4-byte floats in bytes 8 to 31, which puts the mode at 32.
    case U_EMR_MODIFYWORLDTRANSFORM: FDevice.ModifyWorldTransform(f.Transform(8), f.U32(32)); break;
    default: break;
    }
}

// Fills, selects and frees slots of the device's object table. The file chooses the slot itself,
// so each create record must fill exactly the index it names for later selections to find the
// right object.
void TEmfPlayer::PlayObject(uint32_t type, const TRecordBytes& record)
{
    const TFields f(record);
    // The first field is the slot number in all the records handled here, so it is read once ahead
    // of the switch.
    const uint32_t index = f.U32(8);
    switch (type) {
    case U_EMR_CREATEPEN:
        // The width is stored as a point of which only the horizontal part, at 16, is used; that
        // puts the colour at 24. A zero width makes the pen cosmetic.
        FDevice.CreateObjectAt(index, TMetafilePen{f.U32(12), double(f.I32(16)), f.U32(24), f.I32(16) == 0});
        break;
    case U_EMR_EXTCREATEPEN: {
        constexpr size_t Pen = offsetof(U_EMREXTCREATEPEN, elp);
        const uint32_t style = f.U32(Pen);
        // Both tables are indexed by the style's own numbers, so their order must not change.
        static constexpr cairo_line_cap_t Caps[] = {CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_CAP_BUTT};
        static constexpr cairo_line_join_t Joins[] = {CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_JOIN_MITER};
        // The style packs several choices: 0x00012100 is a geometric pen with dash style 0, cap 1
        // (square) and join 2 (mitre). Cap or join numbers above 2 fall back to round.
        const uint32_t cap = (style >> 8) & 0xF;
        const uint32_t join = (style >> 12) & 0xF;
        FDevice.CreateObjectAt(index, TMetafilePen{style & 0xF, double(f.U32(Pen + 4)), f.U32(Pen + 12),
                                                   (style & GeometricPen) == 0, cap < 3 ? Caps[cap] : Caps[0],
                                                   join < 3 ? Joins[join] : Joins[0]});
        break;
    }
    case U_EMR_CREATEBRUSHINDIRECT:
        FDevice.CreateObjectAt(index, TMetafileBrush{f.U32(12), f.U32(16), f.U32(20), nullptr});
        break;
    case U_EMR_CREATEMONOBRUSH:
    case U_EMR_CREATEDIBPATTERNBRUSHPT: {
        // Mid-grey stands in when the picture cannot be read. The slot is filled either way, so
        // selecting this index later still gives a brush.
        TMetafileBrush brush{BrushSolid, 0x808080, 0, nullptr};
        const auto info = record.Range(f.U32(16), f.U32(20));
        const auto bits = record.Range(f.U32(24), f.U32(28));
        // The header and the pixels are stored as separate ranges of the record, and both must lie
        // inside it before either is decoded.
        if (info && bits)
            if (const auto picture = ReadMetafilePicture(*info, *bits))
                brush.Picture = picture->Surface;
        FDevice.CreateObjectAt(index, brush);
        break;
    }
    case U_EMR_EXTCREATEFONTINDIRECTW: {
        constexpr size_t Font = offsetof(U_EMREXTCREATEFONTINDIRECTW, elfw);
        // The face name is a fixed field of U_LF_FACESIZE UTF-16 units, two bytes each. If the
        // record ends before it does, the name is left empty.
        const auto face = record.Range(Font + offsetof(U_LOGFONT, lfFaceName), U_LF_FACESIZE * 2);
        // Height, escapement and weight are 4-byte fields at 0, 8 and 16 of the font; italic is a
        // single byte at 20, so it gets its own range check instead of a 32-bit read.
        FDevice.CreateObjectAt(index, TMetafileFont{double(f.I32(Font)), double(f.I32(Font + 8)), f.I32(Font + 16),
                                                    record.Range(Font + 20, 1) && record.Data()[Font + 20] != 0,
                                                    false, false, face ? Utf16ToUtf8(*face) : std::string()});
        break;
    }
    case U_EMR_CREATEPALETTE: FDevice.CreateObjectAt(index, std::monostate{}); break;
    case U_EMR_SELECTOBJECT:
        // The bit is removed before the call: 0x80000005 selects stock object 5, while plain 5
        // selects slot 5 of the file's table.
        if (index & StockObjectBit)
            FDevice.SelectStockObject(index & ~StockObjectBit);
        else
            FDevice.SelectObject(index);
        break;
    case U_EMR_DELETEOBJECT: FDevice.DeleteObject(index); break;
    default: break;
    }
}

// Most shapes start with a box in bytes 8 to 23, so what follows, such as the corner size or an
// arc's two points, begins at 24. Lines, angle arcs and pixels start with a point instead, and
// their next field is at 16.
void TEmfPlayer::PlayShape(uint32_t type, const TRecordBytes& record)
{
    const TFields f(record);
    switch (type) {
    case U_EMR_LINETO: FDevice.LineTo(f.Point(8)); break;
    case U_EMR_RECTANGLE: FDevice.Rectangle(f.Rect(8)); break;
    case U_EMR_ELLIPSE: FDevice.Ellipse(f.Rect(8)); break;
    case U_EMR_ROUNDRECT: FDevice.RoundRectangle(f.Rect(8), f.I32(24), f.I32(28)); break;
    case U_EMR_ARC: FDevice.Arc(f.Rect(8), f.Point(24), f.Point(32), TArcKind::Open); break;
    // Differs from the plain arc only in the last argument, which joins the arc to the current
    // position.
    case U_EMR_ARCTO: FDevice.Arc(f.Rect(8), f.Point(24), f.Point(32), TArcKind::Open, true); break;
    case U_EMR_PIE: FDevice.Arc(f.Rect(8), f.Point(24), f.Point(32), TArcKind::Pie); break;
    case U_EMR_CHORD: FDevice.Arc(f.Rect(8), f.Point(24), f.Point(32), TArcKind::Chord); break;
    // The radius is an unsigned integer, but both angles are floats, in degrees.
    case U_EMR_ANGLEARC: FDevice.AngleArc(f.Point(8), f.U32(16), f.F32(20), f.F32(24)); break;
    case U_EMR_SETPIXELV: FDevice.SetPixel(f.Point(8), f.U32(16)); break;
    default: break;
    }
}

// Draws the records that carry point lists. Each shape comes in two types, with 32-bit or 16-bit
// coordinates, which differ only in how the points are read; a list that cannot be read draws
// nothing.
void TEmfPlayer::PlayPoly(uint32_t type, const TRecordBytes& record)
{
    const TFields f(record);
    struct TPolyKind {
        uint32_t Wide;
        uint32_t Narrow;
    };
    // Each type with 32-bit coordinates must be named here; one left out would have its points
    // read as 16-bit pairs.
    const bool wide = type == U_EMR_POLYLINE || type == U_EMR_POLYGON || type == U_EMR_POLYBEZIER ||
                      type == U_EMR_POLYLINETO || type == U_EMR_POLYBEZIERTO || type == U_EMR_POLYPOLYLINE ||
                      type == U_EMR_POLYPOLYGON;
    // Matches either width of a shape. With one list, the bounds fill bytes 8 to 23, the count is
    // at 24 and the points begin at 28.
    const auto is = [type](TPolyKind kind) { return type == kind.Wide || type == kind.Narrow; };
    // Bounds, then the point count, then the points.
    const auto points = [&] { return record.Points(RecordHeader + 20, f.U32(RecordHeader + 16), wide); };
    if (is({U_EMR_POLYLINE, U_EMR_POLYLINE16}) || is({U_EMR_POLYLINETO, U_EMR_POLYLINETO16})) {
        if (const auto p = points())
            FDevice.Polyline(*p, is({U_EMR_POLYLINETO, U_EMR_POLYLINETO16}));
    } else if (is({U_EMR_POLYGON, U_EMR_POLYGON16})) {
        if (const auto p = points())
            FDevice.Polygon(*p);
    } else if (is({U_EMR_POLYBEZIER, U_EMR_POLYBEZIER16}) || is({U_EMR_POLYBEZIERTO, U_EMR_POLYBEZIERTO16})) {
        if (const auto p = points())
            FDevice.PolyBezier(*p, is({U_EMR_POLYBEZIERTO, U_EMR_POLYBEZIERTO16}));
    } else if (is({U_EMR_POLYPOLYLINE, U_EMR_POLYPOLYLINE16}) || is({U_EMR_POLYPOLYGON, U_EMR_POLYPOLYGON16})) {
        // Bounds, polygon count, point count, the counts, then the points.
        const uint32_t polygons = f.U32(RecordHeader + 16);
        // The counts are 32-bit even when the points are 16-bit. They begin at 32, so three
        // polygons put the first point at 32 + 3 * 4 = 44.
        const auto counts = record.Counts(RecordHeader + 24, polygons, true);
        // The product is taken in 64 bits: in 32 bits a polygon count of 0x40000000 would wrap to
        // 0 and place the points on top of the counts.
        const auto p = counts ? record.Points(RecordHeader + 24 + uint64_t(polygons) * 4, f.U32(RecordHeader + 20), wide)
                              : std::nullopt;
        if (p && is({U_EMR_POLYPOLYGON, U_EMR_POLYPOLYGON16}))
            FDevice.PolyPolygon(*p, *counts);
        else if (p)
            FDevice.PolyPolyline(*p, *counts);
    }
}

// Needs only the type, as no field of these records is used. The shapes between begin and end go
// through the usual calls, and the device collects them into the path.
void TEmfPlayer::PlayPath(uint32_t type)
{
    switch (type) {
    case U_EMR_BEGINPATH: FDevice.BeginPath(); break;
    case U_EMR_ENDPATH: FDevice.EndPath(); break;
    case U_EMR_CLOSEFIGURE: FDevice.CloseFigure(); break;
    case U_EMR_ABORTPATH: FDevice.AbortPath(); break;
    case U_EMR_FILLPATH: FDevice.FillPath(); break;
    case U_EMR_STROKEPATH: FDevice.StrokePath(); break;
    case U_EMR_STROKEANDFILLPATH: FDevice.StrokeAndFillPath(); break;
    case U_EMR_SELECTCLIPPATH: FDevice.ClipToPath(); break;
    default: break;
    }
}

// Both text records share one layout and differ in the string: UTF-16 for the wide type, one byte
// a character for the other. The device receives UTF-8 in either case.
void TEmfPlayer::PlayText(uint32_t type, const TRecordBytes& record)
{
    if (type != U_EMR_EXTTEXTOUTW && type != U_EMR_EXTTEXTOUTA)
        return;
    const TFields f(record);
    constexpr size_t Text = offsetof(U_EMREXTTEXTOUTW, emrtext);
    const uint32_t characters = f.U32(Text + 8);
    const uint32_t flags = f.U32(Text + 16);
    const bool wide = type == U_EMR_EXTTEXTOUTW;
    // The string's offset counts from the start of the record and its length is in characters, so
    // wide text takes twice as many bytes. The 64-bit product keeps a huge count from wrapping to
    // a small range.
    const auto text = record.Range(f.U32(Text + 12), uint64_t(characters) * (wide ? 2 : 1));
    if (!text)
        return;
    TTextOptions options;
    // With this flag set the record has no rectangle, and the bytes at Text + 20 belong to
    // something else. The options then keep their defaults, neither opaque nor clipped.
    if (!(flags & U_ETO_NO_RECT))
        options = {(flags & U_ETO_OPAQUE) != 0, (flags & U_ETO_CLIPPED) != 0, f.Rect(Text + 20)};
    FDevice.Text(f.Point(Text), wide ? Utf16ToUtf8(*text) : Latin1ToUtf8(*text), options);
}

// InfoField: where the offsets and sizes of the picture's header and bits start.
void TEmfPlayer::DrawPicture(const TRecordBytes& record, size_t infoField, TRectF source, const TRectF& destination,
                             uint32_t rasterOp)
{
    const TFields f(record);
    const auto info = record.Range(f.U32(infoField), f.U32(infoField + 4));
    const auto bits = record.Range(f.U32(infoField + 8), f.U32(infoField + 12));
    // An unreadable range, an empty header or a refused picture all end as no picture, which the
    // next call passes over without drawing.
    const auto picture = info && bits && !info->empty() ? ReadMetafilePicture(*info, *bits) : std::nullopt;
    DrawMetafilePicture(FDevice, picture, source, destination, rasterOp);
}

void TEmfPlayer::PlayPicture(uint32_t type, const TRecordBytes& record)
{
    const TFields f(record);
    switch (type) {
    case U_EMR_STRETCHDIBITS:
        // The destination size is stored after the raster operation, far from the destination
        // corner at 24, hence the separate offset.
        DrawPicture(record, offsetof(U_EMRSTRETCHDIBITS, offBmiSrc), Box(f.Point(32), f.Point(40)),
                    Box(f.Point(24), f.Point(offsetof(U_EMRSTRETCHDIBITS, cDest))),
                    f.U32(offsetof(U_EMRSTRETCHDIBITS, dwRop)));
        break;
    case U_EMR_SETDIBITSTODEVICE:
        // This record has neither a destination size nor a raster operation. The source size at 40
        // serves for both boxes, so the picture is not scaled, and the operation is fixed.
        DrawPicture(record, offsetof(U_EMRSETDIBITSTODEVICE, offBmiSrc), Box(f.Point(32), f.Point(40)),
                    Box(f.Point(24), f.Point(40)), 0x00CC0020);
        break;
    case U_EMR_BITBLT:
    case U_EMR_STRETCHBLT: {
        const TRectF destination = Box(f.Point(24), f.Point(32));
        const uint32_t rasterOp = f.U32(40);
        // A header size of zero means the record brings no bitmap, so the operation works with the
        // brush or a plain colour alone.
        if (f.U32(offsetof(U_EMRBITBLT, cbBmiSrc)) == 0) {
            FDevice.PatternBlit(destination, rasterOp);
            break;
        }
        // Bitmaps here are copied from a device context: their rows count from the top.
        const TPointF sourceSize = type == U_EMR_STRETCHBLT ? f.Point(offsetof(U_EMRSTRETCHBLT, cSrc)) : f.Point(32);
        const auto info = record.Range(f.U32(offsetof(U_EMRBITBLT, offBmiSrc)), f.U32(offsetof(U_EMRBITBLT, cbBmiSrc)));
        const auto bits = record.Range(f.U32(offsetof(U_EMRBITBLT, offBitsSrc)), f.U32(offsetof(U_EMRBITBLT, cbBitsSrc)));
        // The device is called directly because DrawMetafilePicture would turn the source rows
        // over for a picture with a positive height.
        if (const auto picture = info && bits ? ReadMetafilePicture(*info, *bits) : std::nullopt)
            FDevice.DrawPicture(picture->Surface.get(), Box(f.Point(44), sourceSize), destination, rasterOp);
        break;
    }
    default: break;
    }
}

}  // namespace

// Works out the picture's area in device pixels and its size in millimetres. Nothing is returned
// unless the data starts with a header record carrying the signature and both the data and the
// record's stated size reach the minimum.
std::optional<TEmfFrame> ReadEmfFrame(std::span<const uint8_t> bytes)
{
    const TEndianBytes header(bytes.data(), bytes.size());
    // Ends before the pixel format fields, so headers that lack those later additions are
    // accepted.
    constexpr size_t MinimumHeader = offsetof(U_EMRHEADER, cbPixelFormat);
    if (!header.Holds(0, MinimumHeader) || header.Read32(0) != U_EMR_HEADER || header.Read32(offsetof(U_EMRHEADER, dSignature)) != EmfSignature ||
        header.Read32(4).value_or(0) < MinimumHeader)
        return std::nullopt;
    const TRecordBytes record(bytes.first(MinimumHeader));
    const TFields f(record);
    const TRectF frame = f.Rect(offsetof(U_EMRHEADER, rclFrame));  // hundredths of a millimetre
    const TRectF bounds = f.Rect(offsetof(U_EMRHEADER, rclBounds));
    const TPointF devicePixels = f.Point(offsetof(U_EMRHEADER, szlDevice));
    const TPointF deviceMillimetres = f.Point(offsetof(U_EMRHEADER, szlMillimeters));
    TEmfFrame result;
    result.Handles = header.Read16(offsetof(U_EMRHEADER, nHandles)).value_or(0);
    // Density is pixels over millimetres: 1600 pixels across 400 mm give 4 per millimetre. A zero
    // or negative size would make it useless, so the defaults stay.
    if (devicePixels.X > 0 && devicePixels.Y > 0 && deviceMillimetres.X > 0 && deviceMillimetres.Y > 0) {
        result.PixelsPerMillimetreX = devicePixels.X / deviceMillimetres.X;
        result.PixelsPerMillimetreY = devicePixels.Y / deviceMillimetres.Y;
    }
    if (frame.Right > frame.Left && frame.Bottom > frame.Top) {
        // At 4 pixels per millimetre, a right edge of 21000 is 210 mm, or 840 pixels.
        result.Frame = {frame.Left / 100 * result.PixelsPerMillimetreX, frame.Top / 100 * result.PixelsPerMillimetreY,
                        frame.Right / 100 * result.PixelsPerMillimetreX,
                        frame.Bottom / 100 * result.PixelsPerMillimetreY};
        result.MillimetresWide = (frame.Right - frame.Left) / 100;
        result.MillimetresHigh = (frame.Bottom - frame.Top) / 100;
    } else {
        // No frame: the bounds, which are inclusive, in the device's pixels.
        result.Frame = {bounds.Left, bounds.Top, bounds.Right + 1, bounds.Bottom + 1};
        // Bounds from 0 to 799 cover 800 pixels, which at 4 per millimetre is 200 mm.
        result.MillimetresWide = (bounds.Right + 1 - bounds.Left) / result.PixelsPerMillimetreX;
        result.MillimetresHigh = (bounds.Bottom + 1 - bounds.Top) / result.PixelsPerMillimetreY;
    }
    return result;
}

// Walks the whole chain with a visitor that does nothing, so the answer tells whether the records
// lead to an end-of-file record, not whether their contents can be drawn.
bool EmfRecordsComplete(std::span<const uint8_t> bytes)
{
    return ForEachRecord(bytes, [](uint32_t, const TRecordBytes&) {});
}

bool PlayEnhancedMetafile(std::span<const uint8_t> bytes, const TEmfFrame& frame, TMetafileDevice& device)
{
    // Both settings must precede the first record: create records name slots in the table, and the
    // metric mapping modes need the density.
    device.SetObjectTableSize(frame.Handles);
    device.SetPixelsPerMillimetre(frame.PixelsPerMillimetreX, frame.PixelsPerMillimetreY);
    TEmfPlayer player(device);
    // Drawing happens during the walk, so when this answers false the records before the bad one
    // have already been drawn.
    return ForEachRecord(bytes, [&](uint32_t type, const TRecordBytes& record) {
        // Records the library finds inconsistent are skipped, not drawn.
        const char* at = reinterpret_cast<const char*>(record.Data());
        // The type comes from the file, so it is compared with the table's size before it is used
        // as an index. A skipped record does not end the walk or change the answer.
        if (type < PlayedTypes.size() && PlayedTypes[type] && U_emf_record_safe(at))
            player.Play(type, record);
    });
}
