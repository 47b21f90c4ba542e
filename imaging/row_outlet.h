#pragma once
// Where a bitmap reader that decodes top to bottom puts its rows: into its
// own bitmap, whole, or, while it hands rows over, into a band of rows of
// the same layout that is drawn on white and passed to the sink. Either way
// the reader decodes into Row(y) and says which rows are done.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/geometry.h"

class DOzeriduZoDezazov;
class TBitmap;
class TRowSink;

class TRowOutlet {
public:
    // Reader's pixel format, palette and colour manager are set before
    // SetSize. Sink null keeps the picture whole.
    TRowOutlet(DOzeriduZoDezazov& reader, TRowSink* sink);
    // A bitmap read by a loader of its own, without a colour manager.
    TRowOutlet(TBitmap& bitmap, TRowSink* sink);
    ~TRowOutlet();
    TRowOutlet(const TRowOutlet&) = delete;
    TRowOutlet& operator=(const TRowOutlet&) = delete;

    bool HandsRowsOver() const { return FSink != nullptr; }
    // The reader's bitmap: the whole picture, or a band of BandRows rows
    // while handing over (the sink learns the picture's size). Pictures whose
    // colours go through their profile only once decoded stay whole.
    void SetSize(int width, int height, int bandRows = 1);
    // Where row Y is decoded: rows of the band since the last hand-over.
    uint8_t* Row(int y);
    // Rows up to End (exclusive) are decoded; they go over, with the parts
    // in WhiteAreas (the picture's coordinates) white, as a damaged file's
    // missing parts are painted in a whole bitmap. The band starts anew,
    // white.
    void RowsDone(int end, std::span<const TRect> whiteAreas = {});
    void RowDone() { RowsDone(FRowsDone + 1); }
    // The rows not decoded (a damaged file) go over white. Only when
    // handing over: a whole bitmap whitens its own.
    void HandOverWhiteRest();

private:
    void WhitenBandRow(int bandRow);
    void DrawBandOnWhite(int rows);
    void HandOver(int y, std::span<const TRect> whiteAreas);

    TBitmap& FBitmap;
    DOzeriduZoDezazov* FReader;  // null for a plain bitmap
    TRowSink* FSink;
    std::unique_ptr<TBitmap> FOnWhite;  // the band drawn on white, unless it is 24-bit already
    std::vector<uint8_t> FPainted;      // a row with white areas painted in
    std::vector<bool> FBandRowWhite;    // by band row: whitened since the last hand-over (bands of several rows)
    int FHeight = 0;
    int FRowsDone = 0;
    bool FNotedTransparency = false;
};
