#pragma once
// Fax rows held as their changing elements (the positions where the colour
// changes), decoded one-dimensionally or two-dimensionally against the row
// above as ITU-T T.4 and T.6 code them, and drawn into the output only once
// whole. A row whose codes break off, match no code, or place a changing
// element or run outside the row is never drawn: the decoders stop there
// and leave it and the rows after it white.
#include <cstdint>
#include <vector>

#include "codecs/ccitt_decoder.h"

class TCCITTRowDecoder : public TCCITTDecoder {
public:
    TCCITTRowDecoder(uint32_t options, bool swapBits, uint32_t rowWidth);

protected:
    // Starts a block: the output cleared, the reference row all white.
    void BeginRows(const uint8_t* source, uint8_t* dest, int32_t packedSize, int32_t unpackedSize);
    bool RowsWanted() const { return RowWidth() > 0 && BytesWritten() < UnpackedSize(); }
    // Each answers whether the row came whole. The two-dimensional one
    // raises for uncompressed mode.
    bool DecodeOneDimensionalRow();
    bool DecodeTwoDimensionalRow();
    // Draws the decoded row and makes it the reference of the next.
    void FinishRow();

private:
    struct TReferencePair {
        int64_t B1, B2;
    };
    TReferencePair FindReferencePair(int64_t a0, bool white);
    int64_t ReferenceAt(size_t index) const;
    // A run of one colour, make-up codes added, or -1 when the bits hold no
    // run of at most limit pixels.
    int64_t ReadRun(bool white, int64_t limit);
    void AddChange(int64_t position);
    void RefuseExtension();

    TStateArray FModeTree;
    std::vector<uint32_t> FReference;  // strictly increasing, below the width
    std::vector<uint32_t> FCoding;
    size_t FReferenceIndex = 0;  // where the last search for b1 ended
};
