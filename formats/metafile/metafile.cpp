/*
 * Keeps the records of a WMF or EMF file and replays them at each draw. Loading recognises the
 * format, works out the frame and the capped natural size, and stores them in the object at the
 * end. Drawing clips the rectangle to the bitmap and splits it into bands; for each band the
 * pixels are copied to a cairo surface, the records are played over them and the result is copied
 * back.
 */
#include "formats/metafile/metafile.h"

#include <algorithm>
#include <cmath>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "formats/metafile/metafile_cairo.h"
#include "formats/metafile/metafile_device.h"
#include "formats/metafile/metafile_emf_player.h"
#include "formats/metafile/metafile_wmf_player.h"
#include "platform/streams.h"
#include "platform/warning.h"

ZV_DEFINE_GRAPHIC_CLASS(TMetafile, TGraphic, nullptr)

namespace {

constexpr double ScreenDotsPerInch = 96;
constexpr double MillimetresPerInch = 25.4;
constexpr double LargestSide = 8192;
// Pixels of one band of rendering: the records are played once per band so
// that a large picture never needs a second full-size surface.
constexpr int64_t BandPixels = int64_t(1) << 22;

struct TNaturalSize {
    int Width = 0;
    int Height = 0;
};

// Sides may come in negative, so only their magnitude counts. Both shrink by one factor to keep
// the proportions: 16384 by 4096 gives a scale of 0.5 and so 8192 by 2048. The lower bound of 1
// keeps a very thin picture from rounding down to nothing.
TNaturalSize CappedSize(double width, double height)
{
    width = std::abs(width);
    height = std::abs(height);
    if (!std::isfinite(width) || !std::isfinite(height) || width < 0.5 || height < 0.5)
        throw EInvalidGraphic(SInvalidMetafile);
    const double scale = std::min(1.0, LargestSide / std::max(width, height));
    return {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
}

// The records of one file, and what of it the output shows.
struct TRecords {
    std::span<const uint8_t> Bytes;
    bool Enhanced = false;
    TRectF Frame;  // WMF logical units or EMF reference pixels
};

// Plays the records onto Surface, DeviceToSurface placing the device units
// (for WMF files: the output's pixels); false when they break off.
bool PlayRecords(const TRecords& records, cairo_surface_t* surface, const cairo_matrix_t& deviceToSurface,
                 double outputWidth, double outputHeight)
{
    TMetafileDevice device(surface, deviceToSurface);
    // The frame can be dereferenced because Enhanced is set only after LoadFromStream got a frame
    // from these same bytes.
    if (records.Enhanced)
        return PlayEnhancedMetafile(records.Bytes, *ReadEmfFrame(records.Bytes), device);
    return PlayWindowsMetafile(records.Bytes, records.Frame, outputWidth, outputHeight, device);
}

// A plain metafile that sets no window: the extent of what it draws.
TRectF DrawnExtent(std::span<const uint8_t> bytes)
{
    // Without given extents the recording surface is unbounded, so no drawing is cut off before it
    // is measured. The 1 by 1 frame and output fill in for the real frame, which is not known yet.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    PlayRecords({bytes, false, {0, 0, 1, 1}}, recording, metafile_cairo::Identity(), 1, 1);
    double x = 0, y = 0, width = 0, height = 0;
    cairo_recording_surface_ink_extents(recording, &x, &y, &width, &height);
    cairo_surface_destroy(recording);
    return {x, y, x + width, y + height};
}

}  // namespace

void TMetafile::LoadFromStream(TStream& stream)
{
    const int64_t size = stream.Size() - stream.Position();
    // A position beyond the end would give a negative size, which the cast would turn into a huge
    // one.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(size, 0)));
    stream.ReadBuffer(bytes.data(), bytes.size());

    TRectF frame;
    TNaturalSize natural;
    bool enhanced = false;
    if (const auto emf = ReadEmfFrame(bytes)) {
        enhanced = true;
        frame = emf->Frame;
        natural = CappedSize(emf->MillimetresWide * ScreenDotsPerInch / MillimetresPerInch,
                             emf->MillimetresHigh * ScreenDotsPerInch / MillimetresPerInch);
    } else if (const auto wmf = ReadWmfFrame(bytes)) {
        frame = wmf->Bounds.value_or(DrawnExtent(bytes));
        // At 1440 units per inch, a frame 2880 units wide comes to 2880 * 96 / 1440 = 192 pixels.
        const double scale = ScreenDotsPerInch / wmf->UnitsPerInch;
        natural = CappedSize((frame.Right - frame.Left) * scale, (frame.Bottom - frame.Top) * scale);
    } else {
        throw EInvalidGraphic(SInvalidMetafile);
    }
    if (!(enhanced ? EmfRecordsComplete(bytes) : WmfRecordsComplete(bytes)))
        ShowWarning(SDamagedMetafile);
    // The members change only from here on, so an exception above leaves the earlier picture
    // whole.
    FBytes = std::move(bytes);
    FEnhanced = enhanced;
    FFrame = frame;
    FWidth = natural.Width;
    FHeight = natural.Height;
}

void TMetafile::SaveToStream(TStream& stream)
{
    stream.WriteBuffer(FBytes.data(), FBytes.size());
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect) const
{
    TBitmap& target = canvas.Target();
    const int left = std::max(rect.Left, 0);
    const int right = std::min(rect.Right, target.Width());
    const int top = std::max(rect.Top, 0);
    const int bottom = std::min(rect.Bottom, target.Height());
    if (left >= right || top >= bottom || FBytes.empty())
        return;
    // For 2000 visible columns this gives 4194304 / 2000 = 2097 rows a band. At least one row is
    // needed for the loop to advance when the width exceeds BandPixels.
    const int bandRows = static_cast<int>(std::max<int64_t>(1, BandPixels / (right - left)));
    for (int y = top; y < bottom; y += bandRows)
        DrawBand(target, rect, {left, y, right, std::min(bottom, y + bandRows)});
}

// Plays the records onto a surface holding the band's pixels, then puts them back.
void TMetafile::DrawBand(TBitmap& target, const TRect& rect, const TRect& band) const
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, band.Width(), band.Height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw EOutOfMemory(FormatMessage(SBitmapTooLarge, {std::to_string(rect.Width()), std::to_string(rect.Height())}));
    }
    const int stride = cairo_image_surface_get_stride(surface);
    const auto rowOf = [&](int y) {
        return reinterpret_cast<TBGRA*>(cairo_image_surface_get_data(surface) + static_cast<ptrdiff_t>(y) * stride);
    };
    // Holds a whole row of the target, as rows are read and written whole while the band may cover
    // only some columns.
    std::vector<TBGRA> row(static_cast<size_t>(target.Width()));
    cairo_surface_flush(surface);
    for (int y = 0; y < band.Height(); ++y) {
        target.ReadRowBGRA(band.Top + y, row.data());
        std::copy_n(row.begin() + band.Left, band.Width(), rowOf(y));
    }
    // Cairo has to be told that its pixel memory was changed directly, or it may go on with what
    // it knew before.
    cairo_surface_mark_dirty(surface);

    // Device units onto the rectangle, then into the band.
    cairo_matrix_t deviceToSurface;
    // For a band starting at row 300 of a rectangle whose top is 100, the shift is -200, so the
    // picture's row 200 lands on the band's first row.
    cairo_matrix_init_translate(&deviceToSurface, rect.Left - band.Left, rect.Top - band.Top);
    // Cairo applies the step added last first: a point is moved by the frame's origin, then
    // scaled, then shifted. WMF needs none of this here, as its player is given the frame and the
    // output size.
    if (FEnhanced) {
        cairo_matrix_scale(&deviceToSurface, rect.Width() / (FFrame.Right - FFrame.Left),
                           rect.Height() / (FFrame.Bottom - FFrame.Top));
        cairo_matrix_translate(&deviceToSurface, -FFrame.Left, -FFrame.Top);
    }
    PlayRecords({FBytes, FEnhanced, FFrame}, surface, deviceToSurface, rect.Width(), rect.Height());
    cairo_surface_flush(surface);
    for (int y = 0; y < band.Height(); ++y) {
        // Read again because the buffer still holds the last row of the loop above, and the pixels
        // beside the band must go back unchanged.
        target.ReadRowBGRA(band.Top + y, row.data());
        std::copy_n(rowOf(y), band.Width(), row.begin() + band.Left);
        // Cairo leaves the fourth byte of an RGB24 pixel unused, so the alpha has to be set before
        // the row goes back.
        for (int x = band.Left; x < band.Right; ++x)
            row[static_cast<size_t>(x)].A = 255;
        target.WriteRowBGRA(band.Top + y, row.data());
    }
    cairo_surface_destroy(surface);
}
