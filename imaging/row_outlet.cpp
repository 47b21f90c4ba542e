#include "imaging/row_outlet.h"

#include <vector>

#include "imaging/reader_base.h"
#include "imaging/row_sink.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/conversion_notes.h"

TRowOutlet::TRowOutlet(DOzeriduZoDezazov& reader, TRowSink* sink) : FReader(reader), FSink(sink) {}

TRowOutlet::~TRowOutlet() = default;

void TRowOutlet::SetSize(int width, int height)
{
    FHeight = height;
    // A transparent bitmap's key colour may be its bottom-left pixel, which
    // one row does not hold; a profile the colour manager leaves to the end
    // of loading converts the whole bitmap. Such pictures stay whole.
    if (FReader.Transparent() || !FReader.ColorMgr().UnusedSourceProfile().empty())
        FSink = nullptr;
    if (!FSink) {
        FReader.SetSize(width, height);
        return;
    }
    FReader.SetSize(width, 1);
    // 24-bit rows are already what drawing on white gives; other layouts are
    // drawn, as the whole picture would be.
    if (FReader.PixelFormat() != pf24bit) {
        FOnWhite = std::make_unique<TBitmap>();
        FOnWhite->SetSize(width, 1);
    }
    FSink->StartRows({width, height});
}

uint8_t* TRowOutlet::Row(int y)
{
    return FReader.ScanLine(FSink ? 0 : y);
}

void TRowOutlet::RowDone()
{
    if (FSink)
        HandOver();
    ++FRowsDone;
}

void TRowOutlet::HandOverWhiteRest()
{
    if (!FSink)
        return;
    const std::vector<uint8_t> white(static_cast<size_t>(FReader.Width()) * 3, 255);
    for (; FRowsDone < FHeight; ++FRowsDone)
        FSink->TakeRow(white.data());
}

void TRowOutlet::HandOver()
{
    if (!FOnWhite) {
        FSink->TakeRow(FReader.ScanLine(0));
        return;
    }
    FOnWhite->WhitenPixels(0, 0);
    TCanvas& canvas = FOnWhite->Canvas();
    canvas.Draw(0, 0, FReader);
    if (canvas.ShowedThrough() && !FNotedTransparency) {
        NoteConversion(STransparencyOverWhite);
        FNotedTransparency = true;
    }
    FSink->TakeRow(FOnWhite->ScanLine(0));
}
