#pragma once
// The lexical side of portable maps: the magic, the numbers of the header and
// the rows of pixels, text or binary.
#include <cstdint>
#include <vector>

class TBufferedReader;

// The digit after "P"; raises EConvertError when it is not a digit.
int ReadMagicDigit(TBufferedReader& reader);

// Skips everything up to the next decimal digit ("#" starts a comment that
// runs to the end of its line) and reads the digits; the byte that ends the
// number is consumed, and so is the end of the stream. Values beyond 32 bits
// saturate.
uint32_t ReadNumber(TBufferedReader& reader);

// The fewest bytes the pixels of such an image can take in the file.
uint64_t MinimumPixelBytes(int kind, uint32_t width, uint32_t height, uint32_t maxValue);

// Reads one row at a time into bitmap rows: 1-bit rows for P1 and P4 (1 is
// black), gray bytes for P2 and P5, blue-green-red for P3 and P6. Samples are
// scaled from 0..MaxValue to 0..255; values above MaxValue count as MaxValue.
class TPPMRowReader {
public:
    TPPMRowReader(TBufferedReader& reader, int kind, uint32_t width, uint32_t maxValue);
    void ReadRow(uint8_t* row);

private:
    uint8_t Scaled(uint32_t value) const;
    uint8_t ReadBit();
    void ReadTextBits(uint8_t* row);
    void ReadTextSamples(uint8_t* row);
    void ReadBinarySamples(uint8_t* row);
    void StoreSamples(const uint8_t* samples, uint8_t* row) const;

    TBufferedReader& FReader;
    int FKind;
    uint32_t FWidth;
    uint32_t FMaxValue;
    int FSamples;
    std::vector<uint8_t> FScale;   // by sample value
    std::vector<uint8_t> FBuffer;  // one row of file samples
};
