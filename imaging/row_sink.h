#pragma once
// Handing a picture over row by row instead of holding it whole: a picture
// of 40000 x 25000 pixels takes 3 GB as a bitmap, but a reduction of it needs
// only the rows its kernel reaches.
#include <cstdint>

#include "platform/geometry.h"

// Takes the rows of one picture: first its size, then exactly Height rows,
// top to bottom, each Width pixels of 24-bit blue, green, red, as the picture
// shows on white.
class TRowSink {
public:
    virtual ~TRowSink() = default;
    virtual void StartRows(TImageSize size) = 0;
    virtual void TakeRow(const uint8_t* bgr) = 0;
};

// A reader that can hand its rows over. With RowSink set before loading, a
// file it decodes in row order goes to the sink and the reader keeps no
// more than a band of it; other files load whole as ever, and the sink is
// never started. Without colour management or transparency kept, rows are
// the same bytes the whole picture drawn on white would hold.
class TRowHandingReader {
public:
    TRowSink* RowSink = nullptr;
    // Threads the job lends while rows are handed over, for readers that can
    // decode parts of a file at once.
    unsigned DecodeHelpers = 0;

protected:
    ~TRowHandingReader() = default;
};
