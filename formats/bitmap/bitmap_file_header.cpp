#include "formats/bitmap/bitmap_file_header.h"

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <vector>

#include "formats/bitmap/bitmap_colour_space.h"
#include "platform/byte_order.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/streams.h"

namespace {

constexpr int64_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t V4HeaderSize = 108;
constexpr uint32_t V5HeaderSize = 124;
// OS/2 1.x core, OS/2 2.x short and full, Windows 3 info, its two variants
// with masks, V4 and V5.
constexpr uint32_t KnownHeaderSizes[] = {CoreHeaderSize, 16, InfoHeaderSize, 52, 56, 64, V4HeaderSize, V5HeaderSize};
constexpr uint32_t LargestHeaderSize = V5HeaderSize;

enum : uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiJpeg = 4, BiPng = 5, BiAlphaBitfields = 6 };

void Require(bool condition)
{
    if (!condition)
        throw EInvalidGraphic(SInvalidBitmap);
}

// The information header as stored; fields that a short header lacks are 0.
struct TInfoHeader {
    uint32_t Size = 0;
    int64_t Width = 0;
    int64_t Height = 0;
    uint16_t Planes = 0;
    uint16_t BitCount = 0;
    uint32_t Compression = BiRgb;
    uint32_t ImageSize = 0;
    uint32_t ColoursUsed = 0;
    TChannelMasks Masks;
    TBitmapColourSpace ColourSpace;

    bool IsCore() const { return Size == CoreHeaderSize; }
    bool IsOs2v2() const { return Size == 16 || Size == 64; }
    bool EmbedsFile() const { return !IsCore() && !IsOs2v2() && (Compression == BiJpeg || Compression == BiPng); }
};

// Answers the pixel offset that the 14-byte file header gives.
int64_t ReadFileHeader(TStream& stream)
{
    uint8_t bytes[FileHeaderSize];
    stream.ReadBuffer(bytes, sizeof bytes);
    Require(bytes[0] == 'B' && bytes[1] == 'M');
    return ReadLE32(bytes + 10);
}

TInfoHeader ReadInfoHeader(TStream& stream)
{
    std::array<uint8_t, LargestHeaderSize> bytes{};
    stream.ReadBuffer(bytes.data(), 4);
    TInfoHeader info;
    info.Size = ReadLE32(bytes.data());
    Require(std::ranges::find(KnownHeaderSizes, info.Size) != std::end(KnownHeaderSizes));
    stream.ReadBuffer(bytes.data() + 4, info.Size - 4);
    const uint8_t* p = bytes.data();
    if (info.IsCore()) {
        info.Width = ReadLE16(p + 4);
        info.Height = ReadLE16(p + 6);
        info.Planes = ReadLE16(p + 8);
        info.BitCount = ReadLE16(p + 10);
        return info;
    }
    info.Width = static_cast<int32_t>(ReadLE32(p + 4));
    info.Height = static_cast<int32_t>(ReadLE32(p + 8));
    info.Planes = ReadLE16(p + 12);
    info.BitCount = ReadLE16(p + 14);
    info.Compression = ReadLE32(p + 16);
    info.ImageSize = ReadLE32(p + 20);
    info.ColoursUsed = ReadLE32(p + 32);
    // Only meaningful from 52 bytes on; below that these bytes are zero or
    // OS/2 fields, and neither kind of header carries bitfields.
    info.Masks = {ReadLE32(p + 40), ReadLE32(p + 44), ReadLE32(p + 48), ReadLE32(p + 52)};
    // V4 headers name a colour space; V5 ones may also place a profile.
    if (info.Size >= V4HeaderSize)
        info.ColourSpace.Type = ReadLE32(p + 56);
    if (info.Size == V5HeaderSize)
        info.ColourSpace = {info.ColourSpace.Type, ReadLE32(p + 112), ReadLE32(p + 116)};
    return info;
}

void CheckSizeAndDepth(const TInfoHeader& info)
{
    Require(info.Width > 0 && info.Width <= INT_MAX);
    Require(info.Height != 0 && info.Height >= -INT_MAX && info.Height <= INT_MAX);
    Require(info.Planes == 1);
    // An embedded JPEG or PNG file brings its own depth; writers put 0 here.
    if (info.EmbedsFile())
        return;
    const bool coreBits = info.BitCount == 1 || info.BitCount == 4 || info.BitCount == 8 || info.BitCount == 24;
    // 2 bits a pixel: the four-colour bitmaps of handheld Windows.
    const bool infoBits = info.BitCount == 2 || info.BitCount == 16 || info.BitCount == 32;
    Require(coreBits || (!info.IsCore() && infoBits));
}

TBitmapCompression CheckedCompression(const TInfoHeader& info)
{
    switch (info.Compression) {
    case BiRgb: return TBitmapCompression::None;
    case BiRle8: Require(info.BitCount == 8); return TBitmapCompression::Rle8;
    case BiRle4: Require(info.BitCount == 4); return TBitmapCompression::Rle4;
    case BiJpeg:
    case BiPng:
        Require(info.EmbedsFile());
        return info.Compression == BiJpeg ? TBitmapCompression::Jpeg : TBitmapCompression::Png;
    case BiBitfields:
    case BiAlphaBitfields:
        // OS/2 2.x uses these codes for Huffman and 24-bit run-length data.
        Require(!info.IsOs2v2() && (info.BitCount == 16 || info.BitCount == 32));
        return TBitmapCompression::Bitfields;
    default: throw EInvalidGraphic(SInvalidBitmap);
    }
}

// A 40-byte header keeps its masks just after itself; larger ones inside.
TChannelMasks ReadMasks(TStream& stream, const TInfoHeader& info)
{
    if (info.Size != InfoHeaderSize)
        return info.Masks;
    uint8_t bytes[16] = {};
    stream.ReadBuffer(bytes, info.Compression == BiAlphaBitfields ? 16 : 12);
    return {ReadLE32(bytes), ReadLE32(bytes + 4), ReadLE32(bytes + 8), ReadLE32(bytes + 12)};
}

// Entries of the colour table, which ends where the pixels begin at the latest.
size_t ColourTableEntries(const TInfoHeader& info, int64_t bytesBeforePixels, size_t entrySize)
{
    if (info.BitCount > 8 || info.EmbedsFile())
        return 0;
    // A table longer than the depth needs: its first entries are the colours.
    const size_t fullTable = size_t{1} << info.BitCount;
    size_t entries = fullTable;
    if (!info.IsCore() && info.ColoursUsed != 0)
        entries = std::min<size_t>(info.ColoursUsed, fullTable);
    return std::min(entries, static_cast<size_t>(bytesBeforePixels) / entrySize);
}

TPalette ReadColourTable(TStream& stream, size_t entries, size_t entrySize)
{
    std::vector<uint8_t> bytes(entries * entrySize);
    stream.ReadBuffer(bytes.data(), bytes.size());
    TPalette palette(entries);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* entry = bytes.data() + i * entrySize;
        palette[i] = {entry[2], entry[1], entry[0], 0};
    }
    return palette;
}

int64_t PixelDataBytes(const TBitmapFileLayout& layout, const TInfoHeader& info, int64_t available)
{
    if (IsRunLength(layout.Compression) || IsEmbeddedFile(layout.Compression))
        return info.ImageSize != 0 ? std::min<int64_t>(info.ImageSize, available) : available;
    // Refused before anything is allocated: rows the stream cannot hold.
    const uint64_t rowSize = FileRowSize(layout);
    Require(rowSize <= static_cast<uint64_t>(available) / static_cast<uint64_t>(layout.Height));
    return static_cast<int64_t>(rowSize * static_cast<uint64_t>(layout.Height));
}

}  // namespace

uint64_t FileRowSize(const TBitmapFileLayout& layout)
{
    const uint64_t bits = static_cast<uint64_t>(layout.Width) * static_cast<uint64_t>(layout.BitCount);
    return (bits + 31) / 32 * 4;
}

TBitmapFileLayout ReadBitmapFileHeaders(TStream& stream)
{
    const int64_t origin = stream.Position();
    const int64_t fileSize = stream.Size() - origin;
    int64_t pixelOffset = 0;
    TInfoHeader info;
    ReadingPart("header", [&] {
        pixelOffset = ReadFileHeader(stream);
        info = ReadInfoHeader(stream);
    });
    CheckSizeAndDepth(info);

    TBitmapFileLayout layout;
    layout.Width = static_cast<int>(info.Width);
    layout.Height = static_cast<int>(info.Height < 0 ? -info.Height : info.Height);
    layout.TopDown = info.Height < 0;
    layout.BitCount = info.BitCount;
    layout.Compression = CheckedCompression(info);
    // Compressed rows can only run from the bottom up.
    Require(!(layout.TopDown && IsRunLength(layout.Compression)));
    if (layout.Compression == TBitmapCompression::Bitfields) {
        ReadingPart("header", [&] { layout.Masks = ReadMasks(stream, info); });
        Require(AreUsableMasks(layout.Masks, layout.BitCount));
    }

    const int64_t tableStart = stream.Position() - origin;
    Require(pixelOffset >= tableStart && pixelOffset <= fileSize);
    const size_t entrySize = info.IsCore() ? 3 : 4;
    const size_t entries = ColourTableEntries(info, pixelOffset - tableStart, entrySize);
    ReadingPart("colour table", [&] { layout.Palette = ReadColourTable(stream, entries, entrySize); });
    layout.PixelDataBytes = PixelDataBytes(layout, info, fileSize - pixelOffset);
    // An embedded JPEG or PNG file carries its own colour profile.
    if (!info.EmbedsFile())
        layout.Profile = ReadBitmapProfile(stream, origin + FileHeaderSize, origin + fileSize, info.ColourSpace);
    stream.SetPosition(origin + pixelOffset);
    return layout;
}
