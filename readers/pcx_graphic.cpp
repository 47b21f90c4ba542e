/*
 * Loads PCX images and screen captures through the colour manager. LoadPixels reads the header
 * again into FHeader, while sizes and sample counts come from the Props that ReadHeader fills, so
 * ReadHeader has to come first. It then sets up the colour manager, pixel format and palette in
 * that order, since each step asks for the result of the one before. ReadStoredRows unpacks all
 * the data at once, TransferRows converts it row by row, and whatever the file lacks is gathered
 * as damaged areas and reported last.
 */
#include "readers/pcx_graphic.h"

#include <algorithm>
#include <array>
#include <limits>

#include "codecs/run_length_decoders.h"
#include "platform/streams.h"
#include "readers/pcx_rows.h"
#include "readers/pcx_runs.h"
#include "imaging/damaged_areas.h"

ZV_DEFINE_GRAPHIC_CLASS(TPCXGraphic, DOzeriduZoDezazov, &TPCXGraphic::ProbeStream)

namespace {

constexpr const char* FormatName = "PCX or SCR";
constexpr const char* ShortName = "PCX";
// A run packet of two bytes yields at most 63 bytes.
constexpr size_t MaxUnpackedPerPackedByte = 32;

[[noreturn]] void RaiseInvalidFormat()
{
    DOzeriduZoDezazov::RaiseLoadError(SInvalidImageFormat, {FormatName});
}

TPCXHeader ReadPCXHeader(TStream& stream)
{
    std::array<uint8_t, PCXHeaderSize> bytes{};
    stream.ReadBuffer(bytes.data(), bytes.size());
    return ParsePCXHeader(bytes);
}

bool IsPCXIdentifier(uint8_t identifier)
{
    return identifier == PCXIdentifier || identifier == ScreenCaptureIdentifier;
}

// The layouts whose rows the reader can turn into pixels.
bool IsSupportedLayout(const TPCXHeader& header)
{
    // One plane may have 1, 2, 4 or 8 bits; several planes must be 1-bit EGA planes or three or
    // four planes of 8 bits.
    const uint8_t planes = header.Planes, bits = header.BitsPerPixel;
    if (planes == 1)
        return bits == 1 || bits == 2 || bits == 4 || bits == 8;
    return header.HasEGAPlanes() || (planes == 3 && bits == 8) || (planes == 4 && bits == 8);
}

bool HasAlphaPlane(const TPCXHeader& header)
{
    return header.Planes == 4 && header.BitsPerPixel == 8;
}

}  // namespace

bool TPCXGraphic::ProbeStream(TStream& stream)
{
    // The array starts as zeros, so its first bytes can be read even when the stream is too short;
    // the final test on enough then rejects it.
    std::array<uint8_t, PCXHeaderSize> bytes{};
    const bool enough = PeekBytes(stream, int64_t(PCXHeaderSize), bytes.data(), bytes.size());
    const uint8_t identifier = bytes[0], version = bytes[1], encoding = bytes[2];
    // Identifier 12 passes too, and screen captures are left to their extension.
    return enough && (identifier == PCXIdentifier || identifier == 12) &&
           (version == 0 || version == 2 || version == 3 || version == 5) && encoding <= 1;
}

bool TPCXGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    const TPCXHeader header = ReadPCXHeader(stream);
    if (!IsPCXIdentifier(header.Identifier))
        return false;
    // The corners are inclusive: XMin 0 and XMax 639 give 640. Reversed corners give zero or less,
    // which LoadPixels refuses through HasPixels.
    Props.PixelWidth = header.Width();
    Props.PixelHeight = header.Height();
    Props.SampleCount = header.Planes;
    Props.SampleBits = header.BitsPerPixel;
    // Bits of all planes together: three planes of 8 give 24 and count as RGB, four planes of 1
    // give 4 and count as indexed.
    Props.PixelBits = uint8_t(header.Planes * header.BitsPerPixel);
    Props.ColorModel = Props.PixelBits > 8 ? clrRGB : clrIndexed;
    Props.CompressionKind = header.Encoding == 1 ? ckRLE : ckNone;
    Props.XDensity = header.HorizontalDpi;
    Props.YDensity = header.VerticalDpi;
    return true;
}

// Four planes of 8 bits carry alpha, which is laid over white after the
// colours are converted, so the target has three samples.
void TPCXGraphic::SetUpColorManager()
{
    const bool alpha = HasAlphaPlane(FHeader);
    TColorManager& colors = ColorMgr();
    colors.SetSourceModel(alpha ? clrRGBA : Props.ColorModel);
    colors.SetSourceSampleBits(Props.SampleBits);
    colors.SetSourceSampleCount(Props.SampleCount);
    colors.SetTargetModel(Props.ColorModel == clrIndexed ? clrIndexed : clrBGR);
    // Pixels of 2 bits are widened to 4 in the target; other depths keep their size.
    colors.SetTargetSampleBits(Props.PixelBits == 2 ? 4 : Props.SampleBits);
    colors.SetTargetSampleCount(alpha ? 3 : Props.SampleCount);
}

void TPCXGraphic::SetUpPixelFormat()
{
    if (!IsSupportedLayout(FHeader))
        RaiseLoadError(SInvalidColorFormat, {ShortName});
    // The colour manager knows no planes of single bits; the reader joins them.
    const TPixelFormat format = FHeader.HasEGAPlanes() ? pf4bit : ColorMgr().PixelFormatFor(1);
    if (format == pfCustom)
        RaiseLoadError(SInvalidColorFormat, {ShortName});
    SetPixelFormat(format);
}

bool TPCXGraphic::HasPaletteBlock(TStream& stream) const
{
    // Remaining is counted from behind the header, so a block found here cannot overlap it.
    if (PixelFormat() != pf8bit || stream.Remaining() < int64_t(PCXPaletteBlockSize))
        return false;
    const int64_t position = stream.Position();
    stream.Seek(-int64_t(PCXPaletteBlockSize), soEnd);
    uint8_t marker = 0;
    stream.ReadBuffer(&marker, 1);
    // The pixel data is read from the current position afterwards, so the look at the file's end
    // must be undone.
    stream.SetPosition(position);
    return marker == PCXPaletteMarker;
}

void TPCXGraphic::SetUpPalette(TStream& stream, bool paletteBlock)
{
    const TPixelFormat format = PixelFormat();
    if (format == pf24bit)
        return;
    // The order of the tests decides. EGA planes take the header's map whatever the version;
    // version 3 comes next, so apart from 1-bit images its files get the standard colours even if
    // a map or palette block is present. An 8-bit image that matches no branch is left without a
    // palette being set here.
    if (FHeader.HasEGAPlanes()) {
        SetPalette(EGAPlanesPalette(FHeader));
    } else if (FHeader.Version == 3 && format != pf1bit) {
        SetPalette(StandardPalette16());
    } else if (format == pf1bit) {
        SetPalette(ColorMgr().MakeGrayPalette(false));
    } else if (format == pf4bit && FHeader.PaletteInfo == PCXGrayPalette) {
        SetPalette(ColorMgr().MakeGrayPalette(false));
    } else if (format == pf4bit) {
        SetPalette(ColorMgr().MakeColourPalette({FHeader.ColorMap.data()}, 0, 16, false));
    } else if (paletteBlock) {
        const int64_t position = stream.Position();
        std::array<uint8_t, PCXPaletteBlockSize - 1> entries{};
        // Starts 768 bytes before the end, just behind the marker, at the first of 256 triplets.
        stream.Seek(1 - int64_t(PCXPaletteBlockSize), soEnd);
        stream.ReadBuffer(entries.data(), entries.size());
        stream.SetPosition(position);
        SetPalette(ColorMgr().MakeColourPalette({entries.data()}, 0, 256, false));
    } else if (FHeader.PaletteInfo == PCXGrayPalette) {
        SetPalette(ColorMgr().MakeGrayPalette(false));
    }
}

// Reads no more than the image needs, and unpacks no more than the packed
// bytes can yield, so that a header claiming huge rows costs no memory the
// file cannot fill.
TPCXGraphic::TStoredRows TPCXGraphic::ReadStoredRows(TStream& stream, size_t dataSize) const
{
    // Not zero here: LoadPixels has checked the layout, a positive width and LinesHoldWidth, so
    // the divisions below hold.
    const size_t rowBytes = FHeader.RowBytes();
    const size_t imageBytes = rowBytes * size_t(Props.PixelHeight);
    // Rounds up to whole rows, but not beyond the image: with rows of 100 bytes, 250 bytes become
    // 300. ConvertRow can then read a full row even where the data ends inside it.
    const auto wholeRows = [rowBytes, imageBytes](size_t bytes) {
        return std::min(imageBytes, (bytes + rowBytes - 1) / rowBytes * rowBytes);
    };
    TStoredRows rows;
    // Packed data has no size known from the header, so all of it is read; stored data needs no
    // more than the image's bytes.
    std::vector<uint8_t> data(Props.CompressionKind == ckRLE ? dataSize : std::min(dataSize, imageBytes));
    data.resize(stream.Read(data.data(), data.size()));
    if (Props.CompressionKind != ckRLE) {
        // The count is taken before the resize adds zeros, as TransferRows tells real data from
        // filling by it.
        rows.Decoded = data.size();
        rows.Bytes = std::move(data);
        rows.Bytes.resize(wholeRows(rows.Decoded));
        return rows;
    }
    // The decoder takes 32-bit signed sizes, so the buffer is held to the largest number of whole
    // rows below that limit.
    const size_t limit = size_t(std::numeric_limits<int32_t>::max()) / rowBytes * rowBytes;
    rows.Bytes.assign(std::min(wholeRows(data.size() * MaxUnpackedPerPackedByte), limit), 0);
    const int32_t packedSize = int32_t(std::min(data.size(), size_t(std::numeric_limits<int32_t>::max())));
    const uint8_t* source = data.data();
    uint8_t* dest = rows.Bytes.data();
    TPCXRLEDecoder().DecodeBlock(source, dest, packedSize, int32_t(rows.Bytes.size()));
    // Measured with the same input and output sizes as the decoding, this gives the number of
    // bytes that came from the file; the rest of the buffer is still zero.
    rows.Decoded = MeasurePCXRuns(data.data(), size_t(packedSize), rows.Bytes.size()).UnpackedBytes;
    return rows;
}

void TPCXGraphic::ConvertRow(const uint8_t* stored, int y)
{
    const size_t line = FHeader.BytesPerLine;
    const uint32_t width = uint32_t(Props.PixelWidth);
    uint8_t* target = ScanLine(y);
    if (FHeader.HasEGAPlanes()) {
        JoinBitPlanes(stored, line, FHeader.Planes, Props.PixelWidth, target);
    } else if (FHeader.Planes == 1) {
        ColorMgr().ConvertScanline({stored}, target, width, 0xFF);
    } else if (HasAlphaPlane(FHeader)) {
        // Alpha is the fourth plane, behind three lines of BytesPerLine each. It is blended in
        // after the conversion, because the target has no room for a fourth sample.
        const uint8_t* alpha = stored + 3 * line;
        ColorMgr().ConvertScanline({stored, stored + line, stored + 2 * line, alpha}, target, width, 0xFF);
        LayBGROverWhite(target, alpha, Props.PixelWidth);
    } else {
        ColorMgr().ConvertScanline({stored, stored + line, stored + 2 * line}, target, width, 0xFF);
    }
}

// Rows the file does not hold stay unconverted and are painted white later,
// as is the end of a row that it cuts short.
void TPCXGraphic::TransferRows(const TStoredRows& rows, TDamagedAreas& damage)
{
    const size_t rowBytes = FHeader.RowBytes();
    const int height = Props.PixelHeight;
    // A row begun counts as one with data: 250 decoded bytes in rows of 100 give three, the last
    // holding 50.
    const size_t rowsWithData = (rows.Decoded + rowBytes - 1) / rowBytes;
    for (int y = 0; y < height; ++y) {
        if (size_t(y) < rowsWithData) {
            const size_t start = size_t(y) * rowBytes;
            ConvertRow(rows.Bytes.data() + start, y);
            // Start lies below Decoded for each row that gets here, so the subtraction cannot wrap
            // around.
            const int shown = PixelsWithData(FHeader, std::min(rows.Decoded - start, rowBytes));
            damage.Add({shown, y, Props.PixelWidth, y + 1});
        } else if (size_t(y) == rowsWithData) {
            // The first row without data adds one area down to the bottom edge; the rows after it
            // need none of their own.
            damage.Add({0, y, Props.PixelWidth, height});
        }
        NotifyRowDone(y, height);
    }
    if (rows.Decoded < rowBytes * size_t(height))
        damage.MarkDamaged();
}

// The content test lets identifier 12 pass, which holds no image.
const char* TPCXGraphic::LoadErrorName() const
{
    return FormatName;
}

void TPCXGraphic::LoadPixels(TStream& stream)
{
    FHeader = ReadPCXHeader(stream);
    if (!IsPCXIdentifier(FHeader.Identifier) || !FHeader.HasPixels())
        RaiseInvalidFormat();
    const int64_t dataStart = stream.Position();
    const int64_t streamSize = stream.Size();
    SetUpColorManager();
    SetUpPixelFormat();
    if (!FHeader.LinesHoldWidth())
        RaiseInvalidFormat();
    const bool paletteBlock = HasPaletteBlock(stream);
    SetUpPalette(stream, paletteBlock);
    const uint64_t bitmapBytes = uint64_t(RowSizeFor(PixelFormat(), Props.PixelWidth)) * uint64_t(Props.PixelHeight);
    // The limit is 8192 bitmap bytes for each byte from the image's start to the stream's end. It
    // is checked before SetSize allocates the bitmap.
    CheckImageFits(uint64_t(streamSize - int64_t(StreamOrigin)) * MaxBitmapBytesPerFileByte, bitmapBytes,
                   Props.PixelWidth, Props.PixelHeight, ShortName);
    SetSize(Props.PixelWidth, Props.PixelHeight);

    // An 8-bit file's palette block follows the pixel data.
    const int64_t dataSize = streamSize - dataStart - (paletteBlock ? int64_t(PCXPaletteBlockSize) : 0);
    // A negative size, which would turn into a huge unsigned one, is taken as no data.
    const TStoredRows rows = ReadStoredRows(stream, size_t(std::max<int64_t>(dataSize, 0)));
    NotifyEnding();
    NotifyStarting(STransfering);
    TDamagedAreas damage(SDamagedPCX);
    TransferRows(rows, damage);
    // Comes after the transfer because a cut-short row is converted over its full width first and
    // has its missing end covered afterwards.
    damage.Report(*this);
}
