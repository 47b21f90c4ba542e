#pragma once
// Metafiles built record by record from the published layouts of the two
// formats, for the metafile tests and the fuzz seeds.
#include <cstdint>
#include <initializer_list>
#include <vector>

using TMetafileBytes = std::vector<uint8_t>;

// A Windows metafile: records of 16-bit words, sizes counted in words.
class TWmfBuilder {
public:
    // Words are the record's parameters in file order (GDI's order reversed).
    TWmfBuilder& Record(uint16_t function, std::initializer_list<int16_t> words, const TMetafileBytes& tail = {});
    // With a placeable header mapping Box (logical units) at UnitsPerInch.
    TMetafileBytes Placeable(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t unitsPerInch) const;
    TMetafileBytes Plain() const;

private:
    TMetafileBytes FRecords;
    uint32_t FLargestRecord = 3;
};

// An enhanced metafile: records of 32-bit fields after the header record.
class TEmfBuilder {
public:
    TEmfBuilder& Record(uint32_t type, std::initializer_list<int32_t> fields, const TMetafileBytes& tail = {});
    // Frame in hundredths of a millimetre; a reference device of 96 dots per inch.
    TMetafileBytes Bytes(int32_t frameRight, int32_t frameBottom, uint16_t handles = 8) const;

private:
    TMetafileBytes FRecords;
    uint32_t FCount = 0;
};

inline TMetafileBytes operator+(TMetafileBytes a, const TMetafileBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// COLORREF 0x00BBGGRR as the two words a WMF record stores it in.
inline int16_t LowWord(uint32_t value) { return int16_t(value & 0xFFFF); }
inline int16_t HighWord(uint32_t value) { return int16_t(value >> 16); }

// A bottom-up 24-bit picture with a 40-byte information header; Rows are
// given top row first, three bytes (blue, green, red) a pixel.
TMetafileBytes PackedDib(int width, const std::vector<std::vector<uint8_t>>& rowsTopFirst);
