#pragma once
// Portable Network Graphics: every colour type and bit depth, the five row
// filters and Adam7 interlace, with palette, gamma, background and
// transparency chunks. Decoding goes through the PNG path the icon loader
// shares (platform/png_*); this reader turns the rows into its bitmap.
#include <cstdint>
#include <vector>

#include "imaging/reader_base.h"
#include "imaging/row_sink.h"
#include "platform/geometry.h"
#include "formats/png/png_colours.h"
#include "formats/png/png_scanlines.h"

class TRowOutlet;

class TPNGGraphic : public DOzeriduZoDezazov, public TRowHandingReader {
    ZV_GRAPHIC_CLASS();

public:
    static bool ProbeStream(TStream& stream);
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override;

protected:
    void LoadPixels(TStream& stream) override;
    const char* LoadErrorName() const override;

private:
    struct TChunkState;
    void FillProps(const TPngHeader& header);
    void ReadChunks(TStream& stream);
    void ReadAncillaryChunk(TPngChunkReader& chunks, TChunkState& state);
    void SetUpColourSpace(const TChunkState& state);
    struct TImageOutcome {
        bool Complete;
        // A chunk header follows the image data.
        bool ChunkFollows;
    };
    // At the first IDAT chunk, or at the end of a file without one.
    TImageOutcome LoadImage(TStream& stream, TPngChunkReader& chunks, bool atImageData, const TChunkState& state);
    void PrepareBitmap(TStream& stream, const TChunkState& state, TRowOutlet& outlet);
    // Rows go to the sink as they are decoded: interlaced files fill every
    // row in seven passes, and kept transparency needs the whole picture.
    bool HandsRowsOver(const TPngHeader& header) const;
    void FillBackground(TColor colour);
    bool KeepsAlpha(const TPngHeader& header) const;
    bool KeepsCoverage(const TChunkState& state) const;
    void TakeCoverage(const std::vector<uint8_t>& coverage);
    void WhitenRowsNeverReached(const TPngRowsRead& read);
};
