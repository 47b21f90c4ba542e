/*
 * Finds the frame of a Windows metafile and replays its records as calls on a TMetafileDevice.
 * ForEachRecord is the one walk over the bytes, shared by ReadWmfFrame, WmfRecordsComplete and
 * PlayWindowsMetafile, and it hands its visitor a padded copy of each record. PlayWindowsMetafile
 * first sets the mapping on the device, then passes the records in file order to TWmfPlayer, which
 * decodes them with the uwmf getters, except for text. Pens, brushes, colours, position and
 * clipping live in the device, so what a record draws depends on the records before it.
 */
#include "formats/metafile/metafile_wmf_player.h"

#include <uwmf.h>

#include <algorithm>
#include <vector>

#include "platform/endian_bytes.h"
#include "formats/metafile/metafile_dib.h"
#include "formats/metafile/metafile_records.h"

namespace {

constexpr uint16_t DefaultUnitsPerInch = 1440;
constexpr uint16_t HalftoneStretching = 4;
// More than the fixed fields of any record.
constexpr size_t FixedFieldsReserve = 64;

// Puts red in the lowest byte: Red 0x11, Green 0x22 and Blue 0x33 give 0x332211.
TColorRef ColorOf(const U_COLORREF& c) { return c.Red | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16; }
TPointF PointOf(const U_POINT16& p) { return {double(p.x), double(p.y)}; }
TRectF RectOf(const U_RECT16& r) { return {double(r.left), double(r.top), double(r.right), double(r.bottom)}; }

// The records of a file: the header's size, then each record's bytes, until
// the end-of-file record (answers true) or bytes the library cannot vouch for.
template <class Visit>
bool ForEachRecord(std::span<const uint8_t> bytes, Visit visit)
{
    const char* contents = reinterpret_cast<const char*>(bytes.data());
    const char* limit = contents + bytes.size();
    U_WMRPLACEABLE placeable{};
    U_WMRHEADER header{};
    // The header's size is also the offset of the first record. A negative answer is raised to 0
    // before the cast, which would otherwise turn it into a huge offset.
    const size_t start = static_cast<size_t>(std::max(0, wmfheader_get(contents, limit, &placeable, &header)));
    if (start == 0)
        return false;
    // Gives the type and size of the record at offset, or nothing when the walk cannot go on. The
    // type is the byte after the four-byte size field, and the second test makes sure that this
    // byte exists before it is read.
    const auto measure = [&](size_t offset) -> std::optional<TRecordExtent> {
        const size_t size = U_WMRRECSAFE_get(contents + offset, limit);
        if (size == 0 || bytes.size() - offset <= 4)
            return std::nullopt;
        return TRecordExtent{bytes[offset + 4], size};
    };
    // One buffer serves all records, so a visitor must not keep the TRecordBytes or a pointer into
    // it: the next record overwrites them.
    std::vector<uint8_t> record;
    return WalkRecords(start, bytes.size(), U_WMR_EOF, measure, [&](uint32_t type, size_t offset, size_t size) {
        // The library reads a record's fixed fields without asking its size;
        // a short record reads zeros instead of the next record or beyond.
        record.assign(bytes.begin() + offset, bytes.begin() + offset + size);
        record.resize(size + FixedFieldsReserve, 0);
        // The span leaves the padding out: a 6-byte record sits in a 70-byte buffer but is
        // presented as 6 bytes, so range checks still refuse what lies beyond the real record.
        return visit(static_cast<uint8_t>(type), TRecordBytes(std::span(record).first(size)));
    });
}

// Turns one record at a time into device calls. Its only member is a reference, so the device must
// outlive the player, and everything that carries over between records is kept there.
class TWmfPlayer {
public:
    explicit TWmfPlayer(TMetafileDevice& device) : FDevice(device) {}
    void Play(uint8_t type, const TRecordBytes& record);

private:
    // The getters take this pointer without a length, which is why the padding of ForEachRecord
    // matters. Pointers they hand back lead into the same record; the code turns them into offsets
    // with OffsetWithin and checks the range before reading.
    const char* At(const TRecordBytes& record) const { return reinterpret_cast<const char*>(record.Data()); }
    void PlayState(uint8_t type, const TRecordBytes& record);
    void PlayObject(uint8_t type, const TRecordBytes& record);
    void PlayShape(uint8_t type, const TRecordBytes& record);
    void PlayPoly(uint8_t type, const TRecordBytes& record);
    void PlayText(uint8_t type, const TRecordBytes& record);
    void PlayPicture(uint8_t type, const TRecordBytes& record);
    void DrawDib(const TRecordBytes& record, const char* dib, TRectF source, const TRectF& destination,
                 uint32_t rasterOp);

    TMetafileDevice& FDevice;
};

// Offers the record to every handler. Each type is handled in just one of them and ignored by the
// rest, so the order of these calls does not matter, but a type added to two handlers would be
// played twice.
void TWmfPlayer::Play(uint8_t type, const TRecordBytes& record)
{
    PlayState(type, record);
    PlayObject(type, record);
    PlayShape(type, record);
    PlayPoly(type, record);
    PlayText(type, record);
    PlayPicture(type, record);
}

// The player owns the viewport (the output) and the mapping mode: the file's
// window is mapped onto the output whatever mode or viewport it asks for.
void TWmfPlayer::PlayState(uint8_t type, const TRecordBytes& record)
{
    const char* c = At(record);
    U_COLORREF color{};
    U_POINT16 point{};
    U_POINT16 other{};
    U_RECT16 rect{};
    uint16_t mode = 0;
    int16_t saved = 0;
    switch (type) {
    case U_WMR_SETBKCOLOR: if (U_WMRSETBKCOLOR_get(c, &color)) FDevice.SetBackgroundColor(ColorOf(color)); break;
    case U_WMR_SETTEXTCOLOR: if (U_WMRSETTEXTCOLOR_get(c, &color)) FDevice.SetTextColor(ColorOf(color)); break;
    // Here and for the fill mode, 2 selects the behaviour the device method names; any other
    // value, even an unknown one, selects the opposite.
    case U_WMR_SETBKMODE: if (U_WMRSETBKMODE_get(c, &mode)) FDevice.SetBackgroundOpaque(mode == 2); break;
    case U_WMR_SETPOLYFILLMODE: if (U_WMRSETPOLYFILLMODE_get(c, &mode)) FDevice.SetPolygonFillWinding(mode == 2); break;
    // Only the halftone mode turns smooth stretching on; every other mode turns it off again.
    case U_WMR_SETSTRETCHBLTMODE:
        if (U_WMRSETSTRETCHBLTMODE_get(c, &mode))
            FDevice.SetStretchSmoothly(mode == HalftoneStretching);
        break;
    case U_WMR_SETTEXTALIGN: if (U_WMRSETTEXTALIGN_get(c, &mode)) FDevice.SetTextAlign(mode); break;
    // The window records replace the window that PlayWindowsMetafile set from the bounds, while
    // the viewport stays the output.
    case U_WMR_SETWINDOWORG: if (U_WMRSETWINDOWORG_get(c, &point)) FDevice.SetWindowOrg(PointOf(point)); break;
    case U_WMR_SETWINDOWEXT: if (U_WMRSETWINDOWEXT_get(c, &point)) FDevice.SetWindowExt(PointOf(point)); break;
    case U_WMR_OFFSETWINDOWORG: if (U_WMROFFSETWINDOWORG_get(c, &point)) FDevice.OffsetWindowOrg(PointOf(point)); break;
    // The two points are interleaved into pairs per axis: point (3, 4) and other (1, 2) call
    // ScaleWindowExt(1, 3, 2, 4).
    case U_WMR_SCALEWINDOWEXT:
        if (U_WMRSCALEWINDOWEXT_get(c, &point, &other))
            FDevice.ScaleWindowExt(other.x, point.x, other.y, point.y);
        break;
    case U_WMR_SAVEDC: FDevice.SaveState(); break;
    // The number is signed and passed on unchanged: in GDI a negative one counts back from the
    // latest saved state and a positive one names a state.
    case U_WMR_RESTOREDC: if (U_WMRRESTOREDC_get(c, &saved)) FDevice.RestoreState(saved); break;
    case U_WMR_INTERSECTCLIPRECT: if (U_WMRINTERSECTCLIPRECT_get(c, &rect)) FDevice.IntersectClip(RectOf(rect)); break;
    case U_WMR_EXCLUDECLIPRECT: if (U_WMREXCLUDECLIPRECT_get(c, &rect)) FDevice.ExcludeClip(RectOf(rect)); break;
    case U_WMR_MOVETO: if (U_WMRMOVETO_get(c, &point)) FDevice.MoveTo(PointOf(point)); break;
    default: break;
    }
}

// Creates, selects and deletes the objects that later records name by index. A metafile does not
// store the index at creation: a new object takes the lowest free slot. A creation record that
// made nothing would shift the indices after it, so unreadable brushes and fonts still create an
// object with default values.
void TWmfPlayer::PlayObject(uint8_t type, const TRecordBytes& record)
{
    const char* c = At(record);
    const char* data = nullptr;
    uint16_t index = 0;
    switch (type) {
    case U_WMR_CREATEPENINDIRECT: {
        U_PEN pen{};
        // The last field marks a width of zero, which GDI draws one device pixel wide at any
        // scale.
        if (U_WMRCREATEPENINDIRECT_get(c, &pen))
            FDevice.CreateObject(TMetafilePen{pen.Style, double(pen.Widthw[0]), ColorOf(pen.Color), pen.Widthw[0] == 0});
        break;
    }
    case U_WMR_CREATEBRUSHINDIRECT: {
        // The whole structure must lie inside the record. It is then copied out with memcpy,
        // because a position within the record's bytes need not be aligned for U_WLOGBRUSH;
        // without it the zeroed structure is used.
        const auto brush = U_WMRCREATEBRUSHINDIRECT_get(c, &data) ? record.Range(OffsetWithin(record, data), sizeof(U_WLOGBRUSH))
                                                                  : std::nullopt;
        U_WLOGBRUSH b{};
        if (brush)
            std::memcpy(&b, brush->data(), sizeof b);
        FDevice.CreateObject(TMetafileBrush{b.Style, ColorOf(b.Color), b.Hatch, nullptr});
        break;
    }
    case U_WMR_CREATEFONTINDIRECT: {
        // Only the fields before the face name are required, since a record may end before the
        // name's full 32 bytes.
        constexpr size_t FixedPart = offsetof(U_FONT, FaceName);
        const auto bytes = U_WMRCREATEFONTINDIRECT_get(c, &data) ? record.Range(OffsetWithin(record, data), FixedPart)
                                                                 : std::nullopt;
        TMetafileFont font;
        if (bytes) {
            U_FONT f{};
            std::memcpy(&f, bytes->data(), FixedPart);
            const uint64_t faceAt = OffsetWithin(record, data) + FixedPart;
            // Takes up to 32 bytes of name, or what the record has left: with faceAt 24, a record
            // of 40 bytes gives 16. The inner min keeps the subtraction from wrapping when faceAt
            // lies past the end.
            const auto face = record.Range(faceAt, std::min<uint64_t>(32, record.Size() - std::min<uint64_t>(faceAt, record.Size())));
            font = {double(f.Height), double(f.Escapement), f.Weight, f.Italic != 0, f.Underline != 0,
                    f.StrikeOut != 0, face ? Latin1ToUtf8(*face) : std::string()};
        }
        FDevice.CreateObject(font);
        break;
    }
    case U_WMR_DIBCREATEPATTERNBRUSH: {
        uint16_t style = 0;
        uint16_t usage = 0;
        const char* bitmap16 = nullptr;
        // Solid grey is the fallback when the record has no DIB or the DIB cannot be read; a
        // readable one only adds its surface to this brush.
        TMetafileBrush brush{BrushSolid, 0x808080, 0, nullptr};
        if (U_WMRDIBCREATEPATTERNBRUSH_get(c, &style, &usage, &bitmap16, &data) && data)
            if (const auto dib = record.Range(OffsetWithin(record, data), record.Size() - OffsetWithin(record, data)))
                if (const auto picture = ReadPackedMetafilePicture(*dib))
                    brush.Picture = picture->Surface;
        FDevice.CreateObject(brush);
        break;
    }
    // Nothing is drawn with these kinds, but each must occupy a slot so that later indices keep
    // their meaning.
    case U_WMR_CREATEPALETTE:
    case U_WMR_CREATEPATTERNBRUSH:
    case U_WMR_CREATEREGION: FDevice.CreateObject(std::monostate{}); break;
    case U_WMR_SELECTOBJECT: if (U_WMRSELECTOBJECT_get(c, &index)) FDevice.SelectObject(index); break;
    case U_WMR_DELETEOBJECT: if (U_WMRDELETEOBJECT_get(c, &index)) FDevice.DeleteObject(index); break;
    default: break;
    }
}

// Draws with the pen, brush and position the device holds at this moment. Coordinates stay in the
// file's logical units, and a record whose getter fails draws nothing.
void TWmfPlayer::PlayShape(uint8_t type, const TRecordBytes& record)
{
    const char* c = At(record);
    U_RECT16 rect{};
    U_POINT16 first{};
    U_POINT16 second{};
    U_COLORREF color{};
    int16_t width = 0;
    int16_t height = 0;
    uint32_t rasterOp = 0;
    switch (type) {
    case U_WMR_LINETO: if (U_WMRLINETO_get(c, &first)) FDevice.LineTo(PointOf(first)); break;
    case U_WMR_RECTANGLE: if (U_WMRRECTANGLE_get(c, &rect)) FDevice.Rectangle(RectOf(rect)); break;
    case U_WMR_ELLIPSE: if (U_WMRELLIPSE_get(c, &rect)) FDevice.Ellipse(RectOf(rect)); break;
    case U_WMR_ROUNDRECT:
        if (U_WMRROUNDRECT_get(c, &width, &height, &rect))
            FDevice.RoundRectangle(RectOf(rect), width, height);
        break;
    // Arc, pie and chord records are decoded alike; they differ only in how the ends of the curve
    // are joined, which TArcKind tells the device.
    case U_WMR_ARC:
        if (U_WMRARC_get(c, &first, &second, &rect))
            FDevice.Arc(RectOf(rect), PointOf(first), PointOf(second), TArcKind::Open);
        break;
    case U_WMR_PIE:
        if (U_WMRPIE_get(c, &first, &second, &rect))
            FDevice.Arc(RectOf(rect), PointOf(first), PointOf(second), TArcKind::Pie);
        break;
    case U_WMR_CHORD:
        if (U_WMRCHORD_get(c, &first, &second, &rect))
            FDevice.Arc(RectOf(rect), PointOf(first), PointOf(second), TArcKind::Chord);
        break;
    case U_WMR_SETPIXEL: if (U_WMRSETPIXEL_get(c, &color, &first)) FDevice.SetPixel(PointOf(first), ColorOf(color)); break;
    case U_WMR_PATBLT:
        // The second point is a size, not a corner: (10, 20) with (30, 40) fills the box from (10,
        // 20) to (40, 60).
        if (U_WMRPATBLT_get(c, &first, &second, &rasterOp))
            FDevice.PatternBlit({double(first.x), double(first.y), double(first.x + second.x), double(first.y + second.y)},
                                rasterOp);
        break;
    default: break;
    }
}

// Passes on point lists only when the record holds all the points it claims. If Points or Counts
// answers nothing, the whole shape is dropped rather than drawn in part.
void TWmfPlayer::PlayPoly(uint8_t type, const TRecordBytes& record)
{
    const char* c = At(record);
    const char* data = nullptr;
    uint16_t length = 0;
    if (type == U_WMR_POLYGON || type == U_WMR_POLYLINE) {
        const bool got = type == U_WMR_POLYGON ? U_WMRPOLYGON_get(c, &length, &data) : U_WMRPOLYLINE_get(c, &length, &data);
        const auto points = got && data ? record.Points(OffsetWithin(record, data), length, false) : std::nullopt;
        if (points && type == U_WMR_POLYGON)
            FDevice.Polygon(*points);
        else if (points)
            FDevice.Polyline(*points, false);
    } else if (type == U_WMR_POLYPOLYGON) {
        uint16_t polygons = 0;
        const uint16_t* counts = nullptr;
        if (!U_WMRPOLYPOLYGON_get(c, &polygons, &counts, &data) || !counts || !data)
            return;
        // The counts are read first because their sum says how many points must follow: counts 3
        // and 4 ask for 7 points, which PolyPolygon splits again by the same counts.
        const auto sizes = record.Counts(OffsetWithin(record, counts), polygons, false);
        uint64_t total = 0;
        for (uint32_t n : sizes.value_or(std::vector<uint32_t>{}))
            total += n;
        const auto points = sizes ? record.Points(OffsetWithin(record, data), total, false) : std::nullopt;
        if (points)
            FDevice.PolyPolygon(*points, *sizes);
    }
}

// Text records are read here, not by the library: their lengths must be
// checked against the record before anything after the string is read.
void TWmfPlayer::PlayText(uint8_t type, const TRecordBytes& record)
{
    const TEndianBytes fields(record.Data(), record.Size());
    // A field past the record's end reads as 0. Values are signed, so coordinates may be negative.
    const auto word = [&](size_t at) { return int16_t(fields.Read16(at).value_or(0)); };
    // A negative length counts as an empty string.
    const uint64_t length = uint16_t(std::max<int16_t>(word(6), 0));
    if (type == U_WMR_TEXTOUT) {
        // Length, the string filled to a whole word, then y and x.
        const uint64_t after = 8 + (length + 1) / 2 * 2;
        const auto text = record.Range(8, length);
        if (text && fields.Holds(after, 4))
            FDevice.Text({double(word(after + 2)), double(word(after))}, Latin1ToUtf8(*text), {});
    } else if (type == U_WMR_EXTTEXTOUT) {
        // y, x, length, options, the box when the options use it, the string.
        const uint16_t flags = uint16_t(word(12));
        // Either option brings in the box, whose four 16-bit fields move the string from byte 14
        // to byte 22.
        const bool boxed = flags & (U_ETO_OPAQUE | U_ETO_CLIPPED);
        // Read even when there is no box; these bytes then belong to the string, but both flags
        // passed along with it are false.
        const TRectF box{double(word(14)), double(word(16)), double(word(18)), double(word(20))};
        const auto text = record.Range(boxed ? 22 : 14, uint16_t(word(10)));
        if (text)
            FDevice.Text({double(word(8)), double(word(6))}, Latin1ToUtf8(*text),
                         {(flags & U_ETO_OPAQUE) != 0, (flags & U_ETO_CLIPPED) != 0, box});
    }
}

// Draws the DIB that starts at dib and may run to the end of the record. An unreadable DIB goes to
// DrawMetafilePicture as an empty optional, so that function decides what to draw in its place.
void TWmfPlayer::DrawDib(const TRecordBytes& record, const char* dib, TRectF source, const TRectF& destination,
                         uint32_t rasterOp)
{
    // Blits without a source arrive here with a null pointer and paint the destination with the
    // current brush.
    if (!dib) {
        FDevice.PatternBlit(destination, rasterOp);
        return;
    }
    const uint64_t at = OffsetWithin(record, dib);
    // The min keeps the length from wrapping when the offset lies outside the record.
    const auto bytes = record.Range(at, record.Size() - std::min<uint64_t>(at, record.Size()));
    const auto picture = bytes ? ReadPackedMetafilePicture(*bytes) : std::nullopt;
    DrawMetafilePicture(FDevice, picture, source, destination, rasterOp);
}

void TWmfPlayer::PlayPicture(uint8_t type, const TRecordBytes& record)
{
    const char* c = At(record);
    const char* dib = nullptr;
    U_POINT16 dest{}, destSize{}, src{}, srcSize{};
    uint32_t rasterOp = 0;
    uint16_t usage = 0;
    // The sums are made in int, so 32767 + 1 does not wrap. A negative size gives a Right below
    // Left, which is passed on as it is.
    const auto rect = [](U_POINT16 at, U_POINT16 size) {
        return TRectF{double(at.x), double(at.y), double(at.x + size.x), double(at.y + size.y)};
    };
    switch (type) {
    // This record has no source size: the copy is one to one, so the destination's size serves for
    // both. Here and in the stretching form a null dib is let through, as DrawDib handles it; the
    // two cases below require one.
    case U_WMR_DIBBITBLT:
        if (U_WMRDIBBITBLT_get(c, &dest, &destSize, &src, &rasterOp, &dib))
            DrawDib(record, dib, rect(src, destSize), rect(dest, destSize), rasterOp);
        break;
    case U_WMR_DIBSTRETCHBLT:
        if (U_WMRDIBSTRETCHBLT_get(c, &dest, &destSize, &src, &srcSize, &rasterOp, &dib))
            DrawDib(record, dib, rect(src, srcSize), rect(dest, destSize), rasterOp);
        break;
    case U_WMR_STRETCHDIB:
        if (U_WMRSTRETCHDIB_get(c, &dest, &destSize, &src, &srcSize, &usage, &rasterOp, &dib) && dib)
            DrawDib(record, dib, rect(src, srcSize), rect(dest, destSize), rasterOp);
        break;
    // This record carries no raster operation, so a fixed one is supplied, and the source again
    // takes the destination's size.
    case U_WMR_SETDIBTODEV: {
        uint16_t scans = 0, start = 0;
        if (U_WMRSETDIBTODEV_get(c, &dest, &destSize, &src, &usage, &scans, &start, &dib) && dib)
            DrawDib(record, dib, rect(src, destSize), rect(dest, destSize), 0x00CC0020);
        break;
    }
    default: break;
    }
}

}  // namespace

// Settles the frame from the header alone if it is placeable; otherwise it walks the records up to
// the first window extent. No device is involved, so it can run before playing to choose the
// bounds.
std::optional<TWmfFrame> ReadWmfFrame(std::span<const uint8_t> bytes)
{
    const char* contents = reinterpret_cast<const char*>(bytes.data());
    U_WMRPLACEABLE placeable{};
    U_WMRHEADER header{};
    if (wmfheader_get(contents, contents + bytes.size(), &placeable, &header) <= 0)
        return std::nullopt;
    TWmfFrame frame;
    if (placeable.Key == 0x9AC6CDD7) {
        frame.Bounds = RectOf(placeable.Dst);
        // A zero would leave the size in inches undefined, so the default takes its place.
        frame.UnitsPerInch = placeable.Inch != 0 ? placeable.Inch : DefaultUnitsPerInch;
        return frame;
    }
    // A plain file: the first window it sets, in pixels.
    TPointF org;
    // The origin counts only if it is set before the extent: origin (-100, -50) and extent (800,
    // 600) give bounds from (-100, -50) to (700, 550). Returning false ends the walk there, so its
    // answer says nothing about the file and is ignored.
    ForEachRecord(bytes, [&](uint8_t type, const TRecordBytes& record) {
        U_POINT16 point{};
        const char* c = reinterpret_cast<const char*>(record.Data());
        if (type == U_WMR_SETWINDOWORG && U_WMRSETWINDOWORG_get(c, &point))
            org = PointOf(point);
        if (type == U_WMR_SETWINDOWEXT && U_WMRSETWINDOWEXT_get(c, &point)) {
            frame.Bounds = TRectF{org.X, org.Y, org.X + point.x, org.Y + point.y};
            return false;
        }
        return true;
    });
    return frame;
}

// The visitor accepts every record, so only the end-of-file record or unreadable bytes can end the
// walk.
bool WmfRecordsComplete(std::span<const uint8_t> bytes)
{
    return ForEachRecord(bytes, [](uint8_t, const TRecordBytes&) { return true; });
}

// Records are drawn as they are read, so after an answer of false the device keeps whatever was
// drawn up to that point.
bool PlayWindowsMetafile(std::span<const uint8_t> bytes, const TRectF& bounds, double outputWidth,
                         double outputHeight, TMetafileDevice& device)
{
    // The mode goes first: in GDI, window and viewport extents take effect only in a mode that
    // lets them be set.
    device.SetMapMode(MapAnisotropic);
    device.SetWindowOrg({bounds.Left, bounds.Top});
    device.SetWindowExt({bounds.Right - bounds.Left, bounds.Bottom - bounds.Top});
    device.SetViewportOrg({0, 0});
    device.SetViewportExt({outputWidth, outputHeight});
    TWmfPlayer player(device);
    return ForEachRecord(bytes, [&](uint8_t type, const TRecordBytes& record) {
        player.Play(type, record);
        return true;
    });
}
