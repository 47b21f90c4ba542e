#include "imaging/row_outlet.h"

#include <algorithm>
#include <cstring>

#include "imaging/reader_base.h"
#include "imaging/row_sink.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/conversion_notes.h"

TRowOutlet::TRowOutlet(DOzeriduZoDezazov& reader, TRowSink* sink) : FBitmap(reader), FReader(&reader), FSink(sink) {}

TRowOutlet::TRowOutlet(TBitmap& bitmap, TRowSink* sink) : FBitmap(bitmap), FReader(nullptr), FSink(sink) {}

TRowOutlet::~TRowOutlet() = default;

void TRowOutlet::SetSize(int width, int height, int bandRows)
{
    FHeight = height;
    // A transparent bitmap's key colour may be its bottom-left pixel, which
    // a band does not hold; a profile the colour manager leaves to the end
    // of loading converts the whole bitmap. Such pictures stay whole.
    if (FBitmap.Transparent() || (FReader && !FReader->ColorMgr().UnusedSourceProfile().empty()))
        FSink = nullptr;
    if (!FSink) {
        FBitmap.SetSize(width, height);
        return;
    }
    FBitmap.SetSize(width, std::clamp(bandRows, 1, std::max(height, 1)));
    FBandRowWhite.assign(FBitmap.Height() > 1 ? static_cast<size_t>(FBitmap.Height()) : 0, false);
    FPainted.resize(static_cast<size_t>(std::max(width, 0)) * 3);
    FSink->StartRows({width, height});
}

uint8_t* TRowOutlet::Row(int y)
{
    if (!FSink)
        return FBitmap.ScanLine(y);
    const int bandRow = y - FRowsDone;
    uint8_t* row = FBitmap.ScanLine(bandRow);
    WhitenBandRow(bandRow);
    return row;
}

// A band row starts white when it is first asked for, while it is about to
// be written and in the cache, rather than with the whole band at hand-over.
void TRowOutlet::WhitenBandRow(int bandRow)
{
    const size_t index = static_cast<size_t>(bandRow);
    if (bandRow < 0 || index >= FBandRowWhite.size() || FBandRowWhite[index])
        return;
    FBitmap.WhitenPixels(bandRow, 0);
    FBandRowWhite[index] = true;
}

void TRowOutlet::RowsDone(int end, std::span<const TRect> whiteAreas)
{
    end = std::min(end, FHeight);
    if (!FSink) {
        FRowsDone = std::max(FRowsDone, end);
        return;
    }
    const int rows = end - FRowsDone;
    if (rows <= 0)
        return;
    // Rows never asked for were never written: white.
    for (int y = 0; y < rows; ++y)
        WhitenBandRow(y);
    if (FBitmap.PixelFormat() != pf24bit)
        DrawBandOnWhite(rows);
    for (int y = FRowsDone; y < end; ++y)
        HandOver(y, whiteAreas);
    FRowsDone = end;
    // Only the rows used: bands of strips that differ in height would
    // otherwise cost the tallest strip's rows for every strip.
    std::fill_n(FBandRowWhite.begin(), std::min<size_t>(FBandRowWhite.size(), static_cast<size_t>(rows)), false);
}

void TRowOutlet::HandOverWhiteRest()
{
    if (!FSink)
        return;
    std::fill(FPainted.begin(), FPainted.end(), uint8_t{255});
    for (; FRowsDone < FHeight; ++FRowsDone)
        FSink->TakeRow(FPainted.data());
}

// Layouts other than 24 bits are drawn, as the whole picture would be; the
// first Rows rows of the band, clipped by the bitmap drawn onto.
void TRowOutlet::DrawBandOnWhite(int rows)
{
    if (!FOnWhite)
        FOnWhite = std::make_unique<TBitmap>();
    if (FOnWhite->Height() != rows)
        FOnWhite->SetSize(FBitmap.Width(), rows);
    for (int y = 0; y < rows; ++y)
        FOnWhite->WhitenPixels(y, 0);
    TCanvas& canvas = FOnWhite->Canvas();
    canvas.Draw(0, 0, FBitmap);
    if (canvas.ShowedThrough() && !FNotedTransparency) {
        NoteConversion(STransparencyOverWhite);
        FNotedTransparency = true;
    }
}

void TRowOutlet::HandOver(int y, std::span<const TRect> whiteAreas)
{
    const int bandRow = y - FRowsDone;
    const uint8_t* row = FBitmap.PixelFormat() == pf24bit ? FBitmap.ScanLine(bandRow) : FOnWhite->ScanLine(bandRow);
    bool painted = false;
    for (const TRect& area : whiteAreas) {
        const int left = std::max(area.Left, 0), right = std::min(area.Right, FBitmap.Width());
        if (y < area.Top || y >= area.Bottom || left >= right)
            continue;
        if (!painted)
            std::memcpy(FPainted.data(), row, FPainted.size());
        painted = true;
        std::memset(FPainted.data() + static_cast<size_t>(left) * 3, 0xFF, static_cast<size_t>(right - left) * 3);
    }
    FSink->TakeRow(painted ? FPainted.data() : row);
}
