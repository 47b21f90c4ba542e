#pragma once
// Where a bitmap reader that decodes top to bottom puts its rows: into its
// own bitmap, whole, or, while it hands rows over, into a bitmap of one row
// of the same layout that is drawn on white and passed to the sink row by
// row. Either way the reader decodes into Row(y) and calls RowDone.
#include <cstdint>
#include <memory>

class DOzeriduZoDezazov;
class TBitmap;
class TRowSink;

class TRowOutlet {
public:
    // Reader's pixel format, palette and colour manager are set before
    // SetSize. Sink null keeps the picture whole.
    TRowOutlet(DOzeriduZoDezazov& reader, TRowSink* sink);
    ~TRowOutlet();
    TRowOutlet(const TRowOutlet&) = delete;
    TRowOutlet& operator=(const TRowOutlet&) = delete;

    bool HandsRowsOver() const { return FSink != nullptr; }
    // The reader's bitmap: the whole picture, or one row while handing over
    // (the sink learns the picture's size). Pictures whose colours go
    // through their profile only once decoded stay whole.
    void SetSize(int width, int height);
    // Where row Y is decoded; rows come in order when handing over.
    uint8_t* Row(int y);
    void RowDone();
    // The rows not decoded (a damaged file) go over white. Only when
    // handing over: a whole bitmap whitens its own.
    void HandOverWhiteRest();

private:
    void HandOver();

    DOzeriduZoDezazov& FReader;
    TRowSink* FSink;
    std::unique_ptr<TBitmap> FOnWhite;  // the row drawn on white, unless it is 24-bit already
    int FHeight = 0;
    int FRowsDone = 0;
    bool FNotedTransparency = false;
};
