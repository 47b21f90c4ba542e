#include "codecs/ccitt_rows.h"

#include <algorithm>

#include "codecs/decoder_messages.h"

namespace {

constexpr uint32_t UncompressedModeExtension = 7;

}  // namespace

TCCITTRowDecoder::TCCITTRowDecoder(uint32_t options, bool swapBits, uint32_t rowWidth)
    : TCCITTDecoder(options, swapBits, false, rowWidth), FModeTree(BuildCCITTModeTree())
{
}

void TCCITTRowDecoder::BeginRows(const uint8_t* source, uint8_t* dest, int32_t packedSize, int32_t unpackedSize)
{
    BeginBlock(source, dest, packedSize, unpackedSize);
    FReference.clear();
}

// Past the last changing element the reference row has an imaginary one at
// the row's end.
int64_t TCCITTRowDecoder::ReferenceAt(size_t index) const
{
    return index < FReference.size() ? FReference[index] : RowWidth();
}

// b1 is the first changing element of the reference row right of a0 that
// changes to the colour opposite a0's; even indices change to black. After a
// vertical mode to the left of b1 the next b1 may lie one element back.
TCCITTRowDecoder::TReferencePair TCCITTRowDecoder::FindReferencePair(int64_t a0, bool white)
{
    size_t index = FReferenceIndex;
    while (index > 0 && ReferenceAt(index - 1) > a0)
        --index;
    while (ReferenceAt(index) <= a0)
        ++index;
    if ((index % 2 == 0) != white)
        ++index;
    FReferenceIndex = index;
    return {ReferenceAt(index), ReferenceAt(index + 1)};
}

int64_t TCCITTRowDecoder::ReadRun(bool white, int64_t limit)
{
    const TStateArray& tree = white ? FWhiteTree : FBlackTree;
    int64_t run = 0;
    for (;;) {
        const int32_t code = ReadCode(tree);
        if (code < 0)
            return -1;
        run += code;
        if (run > limit)
            return -1;
        if (code < 64)
            return run;
    }
}

// Two changes at one place cancel, so the row stays a list of real changes
// whatever zero-length runs the data holds, never longer than the row; the
// row's end is no change.
void TCCITTRowDecoder::AddChange(int64_t position)
{
    if (position >= RowWidth())
        return;
    if (!FCoding.empty() && FCoding.back() == position)
        FCoding.pop_back();
    else
        FCoding.push_back(static_cast<uint32_t>(position));
}

void TCCITTRowDecoder::RefuseExtension()
{
    uint32_t extension = 0;
    for (int bit = 0; bit < 3 && HasUnreadBit(); ++bit)
        extension = extension << 1 | (ReadBit() ? 1 : 0);
    if (extension == UncompressedModeExtension)
        RaiseCompressionError(SFaxUncompressedMode);
}

bool TCCITTRowDecoder::DecodeOneDimensionalRow()
{
    FCoding.clear();
    const int64_t width = RowWidth();
    int64_t position = 0;
    for (bool white = true; position < width; white = !white) {
        const int64_t run = ReadRun(white, width - position);
        if (run < 0)
            return false;
        position += run;
        AddChange(position);
    }
    return true;
}

// a0 starts on an imaginary white element before the row. a1 and a2 never
// lie left of a0 nor past the row's end, and a pass needs its b2 inside the
// row, so a0 never goes back and never leaves the row.
bool TCCITTRowDecoder::DecodeTwoDimensionalRow()
{
    FCoding.clear();
    FReferenceIndex = 0;
    const int64_t width = RowWidth();
    int64_t a0 = -1;
    bool white = true;
    while (a0 < width) {
        const int32_t mode = ReadCode(FModeTree);
        const int64_t start = std::max<int64_t>(a0, 0);
        const TReferencePair b = FindReferencePair(a0, white);
        if (mode >= cmVerticalLeft3 && mode <= cmVerticalRight3) {
            const int64_t a1 = b.B1 + (mode - cmVertical0);
            if (a1 < start || a1 > width)
                return false;
            AddChange(a1);
            a0 = a1;
            white = !white;
        } else if (mode == cmPass) {
            if (b.B2 >= width)
                return false;
            a0 = b.B2;
        } else if (mode == cmHorizontal) {
            const int64_t first = ReadRun(white, width - start);
            const int64_t second = first < 0 ? -1 : ReadRun(!white, width - start - first);
            if (second < 0)
                return false;
            AddChange(start + first);
            AddChange(start + first + second);
            a0 = start + first + second;
        } else {
            if (mode == cmExtension)
                RefuseExtension();
            return false;  // an end-of-line code, no code, or the end of the data
        }
    }
    return true;
}

void TCCITTRowDecoder::FinishRow()
{
    uint32_t position = 0;
    FIsWhite = true;
    for (const uint32_t change : FCoding) {
        PutRun(change - position);
        position = change;
        FIsWhite = !FIsWhite;
    }
    PutRun(RowWidth() - position);
    EndOutputRow();
    FReference.swap(FCoding);
}
