#include "codecs/ccitt_2d_decoders.h"

// Fill bits (zeros) may stand before an end-of-line code, nothing else: a
// one among them means the rows went out of step, and decoding on would
// draw noise.
bool TCCITTFax3TwoDimensionalDecoder::ReadEndOfLine()
{
    int zeros = 0;
    while (HasUnreadBit()) {
        if (ReadBit())
            return zeros >= 11;
        ++zeros;
    }
    return false;
}

void TCCITTFax3TwoDimensionalDecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize,
                                                  int32_t unpackedSize)
{
    BeginRows(source, dest, packedSize, unpackedSize);
    while (RowsWanted() && ReadEndOfLine() && HasUnreadBit()) {
        const bool oneDimensional = ReadBit();
        if (!(oneDimensional ? DecodeOneDimensionalRow() : DecodeTwoDimensionalRow()))
            break;
        FinishRow();
    }
    dest += BytesWritten();
}

void TCCITTFax4Decoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    BeginRows(source, dest, packedSize, unpackedSize);
    while (RowsWanted() && DecodeTwoDimensionalRow())
        FinishRow();
    dest += BytesWritten();
}
