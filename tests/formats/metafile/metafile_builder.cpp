/*
 * Assembles metafiles in memory for the tests. Each Record call appends one finished record to
 * FRecords and returns the builder, so calls can be chained in drawing order. Plain, Placeable and
 * Bytes then put a header before the records and an end record after them; they come last because
 * the header states sizes and counts gathered along the way. They leave the builder unchanged, and
 * Put16 and Put32 write the integers low byte first on any host.
 */
#include "tests/formats/metafile/metafile_builder.h"

#include <algorithm>

namespace {

void Put16(TMetafileBytes& bytes, uint16_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

void Put32(TMetafileBytes& bytes, uint32_t value)
{
    Put16(bytes, uint16_t(value));
    Put16(bytes, uint16_t(value >> 16));
}

}  // namespace

TWmfBuilder& TWmfBuilder::Record(uint16_t function, std::initializer_list<int16_t> words, const TMetafileBytes& tail)
{
    // Three words hold the size and the function number, and an odd tail is rounded up to a whole
    // word. Nine parameters and an 11-byte font name give 3 + 9 + 6 = 18 words.
    const uint32_t sizeInWords = 3 + uint32_t(words.size()) + uint32_t(tail.size() + 1) / 2;
    Put32(FRecords, sizeInWords);
    Put16(FRecords, function);
    for (int16_t word : words)
        Put16(FRecords, uint16_t(word));
    FRecords.insert(FRecords.end(), tail.begin(), tail.end());
    if (tail.size() % 2)
        FRecords.push_back(0);
    // The header states this maximum. It starts at 3, the size of the end record, and so holds for
    // a file without other records.
    FLargestRecord = std::max(FLargestRecord, sizeInWords);
    return *this;
}

TMetafileBytes TWmfBuilder::Plain() const
{
    TMetafileBytes bytes;
    // Nine header words, the records and the three-word end record. Padding keeps FRecords even,
    // so the halving loses nothing.
    const uint32_t totalWords = 9 + uint32_t(FRecords.size()) / 2 + 3;
    Put16(bytes, 1);       // in memory
    Put16(bytes, 9);       // header words
    Put16(bytes, 0x0300);  // version
    Put32(bytes, totalWords);
    Put16(bytes, 16);  // objects
    Put32(bytes, FLargestRecord);
    Put16(bytes, 0);
    bytes.insert(bytes.end(), FRecords.begin(), FRecords.end());
    Put32(bytes, 3);  // end of file
    Put16(bytes, 0);
    return bytes;
}

TMetafileBytes TWmfBuilder::Placeable(int16_t left, int16_t top, int16_t right, int16_t bottom,
                                      uint16_t unitsPerInch) const
{
    TMetafileBytes header;
    Put32(header, 0x9AC6CDD7);
    Put16(header, 0);
    for (int16_t v : {left, top, right, bottom})
        Put16(header, uint16_t(v));
    Put16(header, unitsPerInch);
    Put32(header, 0);
    // The checksum is the exclusive or of the ten words before it, so every other header field
    // must be in place first.
    uint16_t checksum = 0;
    for (size_t i = 0; i < header.size(); i += 2)
        checksum ^= uint16_t(header[i] | header[i + 1] << 8);
    Put16(header, checksum);
    const TMetafileBytes plain = Plain();
    header.insert(header.end(), plain.begin(), plain.end());
    return header;
}

TEmfBuilder& TEmfBuilder::Record(uint32_t type, std::initializer_list<int32_t> fields, const TMetafileBytes& tail)
{
    Put32(FRecords, type);
    // The size counts the 8 bytes of type and size, and the tail rounded up to a multiple of four.
    // Eight fields and a 64-byte tail give 8 + 32 + 64 = 104.
    Put32(FRecords, uint32_t(8 + fields.size() * 4 + (tail.size() + 3) / 4 * 4));
    for (int32_t field : fields)
        Put32(FRecords, uint32_t(field));
    FRecords.insert(FRecords.end(), tail.begin(), tail.end());
    // Padding the whole buffer pads just this record, since the buffer was aligned before it.
    FRecords.resize((FRecords.size() + 3) / 4 * 4, 0);
    ++FCount;
    return *this;
}

TMetafileBytes TEmfBuilder::Bytes(int32_t frameRight, int32_t frameBottom, uint16_t handles) const
{
    constexpr uint32_t HeaderSize = 108;
    constexpr uint32_t EndSize = 20;
    TMetafileBytes bytes;
    Put32(bytes, 1);
    Put32(bytes, HeaderSize);
    // The frame is in hundredths of a millimetre, the bounds in pixels: 5292 x 96 / 2540 gives
    // 200.
    const int32_t right = frameRight * 96 / 2540;
    const int32_t bottom = frameBottom * 96 / 2540;
    for (int32_t v : {0, 0, right, bottom, 0, 0, frameRight, frameBottom})  // bounds, frame
        Put32(bytes, uint32_t(v));
    Put32(bytes, 0x464D4520);
    Put32(bytes, 0x10000);
    Put32(bytes, uint32_t(HeaderSize + FRecords.size() + EndSize));
    // The header and the end record count as records too.
    Put32(bytes, FCount + 2);
    Put16(bytes, handles);
    Put16(bytes, 0);
    // 960 pixels over 254 millimetres, which is ten inches, make the 96 dots per inch.
    for (uint32_t v : {0u, 0u, 0u, 960u, 960u, 254u, 254u, 0u, 0u, 0u, 254000u, 254000u})
        Put32(bytes, v);  // description, palette, device pixels and millimetres, pixel format, micrometres
    bytes.insert(bytes.end(), FRecords.begin(), FRecords.end());
    for (uint32_t v : {14u, EndSize, 0u, 16u, EndSize})
        Put32(bytes, v);
    return bytes;
}

TMetafileBytes PackedDib(int width, const std::vector<std::vector<uint8_t>>& rowsTopFirst)
{
    TMetafileBytes dib;
    // A positive height marks the rows as stored bottom first, which is why the loop below runs
    // backwards.
    const int height = int(rowsTopFirst.size());
    for (uint32_t v : {40u, uint32_t(width), uint32_t(height)})
        Put32(dib, v);
    Put16(dib, 1);
    Put16(dib, 24);
    for (int i = 0; i < 6; ++i)
        Put32(dib, 0);
    for (auto row = rowsTopFirst.rbegin(); row != rowsTopFirst.rend(); ++row) {
        TMetafileBytes padded = *row;
        // Rows are padded to a multiple of four bytes: two pixels take 6 bytes and are stored as
        // 8.
        padded.resize((padded.size() + 3) / 4 * 4, 0);
        dib.insert(dib.end(), padded.begin(), padded.end());
    }
    return dib;
}
