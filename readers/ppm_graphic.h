#pragma once
// Portable bitmaps, gray maps and pixel maps: P1 to P3 as text, P4 to P6 as
// binary.
#include <memory>

#include "imaging/reader_base.h"
#include "imaging/row_sink.h"

class TBufferedReader;
class TRowOutlet;

class TPPMGraphic : public DOzeriduZoDezazov, public TRowHandingReader {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;

protected:
    void LoadPixels(TStream& stream) override;
    const char* FirstStage() const override { return STransfering; }
    const char* LoadErrorName() const override;

private:
    struct THeader;
    THeader ReadMagicAndSize(TBufferedReader& reader);
    void PrepareBitmap(const THeader& header, TRowOutlet& outlet);
    void ReadPixels(TBufferedReader& reader, const THeader& header, TRowOutlet& outlet);
};
