#include "readers/autodesk_graphic.h"

#include <array>

#include "platform/endian_bytes.h"
#include "platform/streams.h"
#include "imaging/damaged_areas.h"

ZV_DEFINE_GRAPHIC_CLASS(TAutodeskGraphic, DOzeriduZoDezazov, &TAutodeskGraphic::ProbeStream)

namespace {

constexpr const char* FormatName = "Autodesk";
constexpr const char* SDamagedAutodesk =
    "The Autodesk file is cut short: the rows it does not hold are left white.";
constexpr size_t HeaderSize = 32;
constexpr size_t PaletteSize = 256 * 3;
constexpr uint16_t Magic = 0x9119;
// A cut file converts with white rows, but one holding less than this share
// of its pixels is refused: no header makes the reader allocate more than
// this many bytes per byte of the file.
constexpr uint64_t SmallestShareHeld = 64;

struct TAutodeskHeader {
    uint16_t Magic = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t BitsPerPixel = 0;
    uint8_t Compression = 0;
};

TAutodeskHeader ParseHeader(const uint8_t* bytes, size_t size)
{
    const TEndianBytes fields(bytes, size);
    return {fields.Read16(0).value_or(0), fields.Read16(2).value_or(0), fields.Read16(4).value_or(0),
            fields.Read8(10).value_or(0), fields.Read8(11).value_or(0)};
}

bool IsReadable(const TAutodeskHeader& header)
{
    return header.Magic == Magic && header.BitsPerPixel == 8 && header.Compression == 0;
}

}  // namespace

bool TAutodeskGraphic::ProbeStream(TStream& stream)
{
    uint8_t bytes[HeaderSize] = {};
    return PeekBytes(stream, HeaderSize, bytes, sizeof bytes) && IsReadable(ParseHeader(bytes, sizeof bytes));
}

bool TAutodeskGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    std::array<uint8_t, HeaderSize> bytes{};
    stream.ReadBuffer(bytes.data(), bytes.size());
    const TAutodeskHeader header = ParseHeader(bytes.data(), bytes.size());
    // Only uncompressed 8-bit images are read, also when the extension
    // brought a file here that the content test turned down.
    if (!IsReadable(header))
        return false;
    Props.PixelWidth = header.Width;
    Props.PixelHeight = header.Height;
    Props.ColorModel = clrIndexed;
    Props.SampleBits = 8;
    Props.SampleCount = 1;
    Props.PixelBits = 8;
    Props.CompressionKind = ckNone;
    return true;
}

// Six-bit levels move to the top of their byte: 63 becomes 252.
void TAutodeskGraphic::ReadPalette(TStream& stream)
{
    std::array<uint8_t, PaletteSize> levels{};
    stream.ReadBuffer(levels.data(), levels.size());
    TPalette palette(256);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = {uint8_t(levels[3 * i] << 2), uint8_t(levels[3 * i + 1] << 2), uint8_t(levels[3 * i + 2] << 2),
                      0};
    SetPixelFormat(pf8bit);
    SetPalette(palette);
}

void TAutodeskGraphic::ReadRows(TStream& stream, TDamagedAreas& damage)
{
    const int width = Props.PixelWidth, height = Props.PixelHeight;
    for (int row = 0; row < height; ++row) {
        const int pixels = static_cast<int>(stream.Read(ScanLine(row), static_cast<size_t>(width)));
        damage.Add({pixels, row, width, row + 1});
        NotifyRowDone(row, height);
    }
}

// An image without pixels would convert to an empty file.
void TAutodeskGraphic::CheckHeader(TStream& stream)
{
    if (!ReadHeader(stream, 0) || Props.PixelWidth == 0 || Props.PixelHeight == 0)
        RaiseLoadError(SInvalidImageFormat, {FormatName});
}

void TAutodeskGraphic::LoadPixels(TStream& stream)
{
    stream.Seek(HeaderSize, soCurrent);
    ReadingPart("palette", [&] { ReadPalette(stream); });
    const uint64_t pixels = uint64_t{static_cast<uint32_t>(Props.PixelWidth)} * uint32_t(Props.PixelHeight);
    CheckImageFits(static_cast<uint64_t>(stream.Remaining()), pixels / SmallestShareHeld,
                   Props.PixelWidth, Props.PixelHeight, FormatName);
    SetSize(Props.PixelWidth, Props.PixelHeight);
    TDamagedAreas damage(SDamagedAutodesk);
    ReadRows(stream, damage);
    damage.Report(*this);
}
