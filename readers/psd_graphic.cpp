#include "readers/psd_graphic.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/alpha_blend.h"
#include "platform/conversion_notes.h"
#include "platform/endian_bytes.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "readers/alpha_over_white.h"
#include "readers/psd_channel_rows.h"
#include "readers/psd_image_resources.h"
#include "readers/psd_merged_transparency.h"

ZV_DEFINE_GRAPHIC_CLASS(TPSDGraphic, DOzeriduZoDezazov, &TPSDGraphic::ProbeStream)

namespace {

constexpr const char* FormatName = "PSD or PDD";
constexpr const char* SDamagedPSD =
    "The Photoshop file is damaged or cut short: the parts of the image it does not hold are left white.";
constexpr size_t HeaderSize = 26;
constexpr size_t PaletteBytes = 768;
// Photoshop's own limit on either side (of its large document format).
constexpr uint32_t LargestSide = 300000;
// PackBits stores up to 128 bytes in two.
constexpr uint64_t BestPackingRatio = 64;

enum TColourMode : uint16_t { cmBitmap = 0, cmGray = 1, cmIndexed = 2, cmRGB = 3, cmCMYK = 4, cmMultichannel = 7,
                              cmDuotone = 8, cmLab = 9 };

struct THeaderFields {
    std::array<uint8_t, 4> Signature{};
    uint16_t Version = 0;
    uint16_t Channels = 0;
    uint32_t Rows = 0;
    uint32_t Columns = 0;
    uint16_t Bits = 0;
    uint16_t Mode = 0;
};

THeaderFields ParseHeader(const uint8_t* bytes, size_t size)
{
    const TEndianBytes fields(bytes, size, true);
    THeaderFields header;
    std::copy_n(bytes, std::min<size_t>(size, 4), header.Signature.begin());
    header.Version = fields.Read16(4).value_or(0);
    header.Channels = fields.Read16(12).value_or(0);
    header.Rows = fields.Read32(14).value_or(0);
    header.Columns = fields.Read32(18).value_or(0);
    header.Bits = fields.Read16(22).value_or(0);
    header.Mode = fields.Read16(24).value_or(0);
    return header;
}

// RGB pictures with a transparent merged image take their alpha through the
// colour manager, as a fourth sample.
TColorModel ModelOf(uint16_t mode, uint16_t channels, bool transparent)
{
    switch (mode) {
    case cmBitmap:
    case cmGray:
    case cmDuotone:
        return clrGray;
    case cmIndexed:
        return clrIndexed;
    case cmRGB:
    case cmMultichannel:
        return transparent && channels > 3 ? clrRGBA : clrRGB;
    case cmCMYK:
        return clrCMYK;
    case cmLab:
        return clrCIELab;
    default:
        return clrUnknown;
    }
}

bool IsGrayOrIndexed(TColorModel model)
{
    return model == clrGray || model == clrIndexed;
}

uint32_t ReadBigEndian32(TStream& stream)
{
    uint8_t bytes[4];
    stream.ReadBuffer(bytes, sizeof bytes);
    return (uint32_t{bytes[0]} << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
}

void SkipSection(TStream& stream)
{
    const uint32_t length = ReadBigEndian32(stream);
    stream.SetPosition(stream.Position() + length);
}

// Reads past the layer and mask section and answers the layer count as
// stored: negative when it makes the merged image transparent.
int16_t ReadLayerSection(TStream& stream)
{
    const uint32_t length = ReadBigEndian32(stream);
    const int64_t end = stream.Position() + length;
    const int16_t layers = PSDMergedTransparency::StoredLayerCount(stream, length).value_or(0);
    stream.SetPosition(end);
    return layers;
}

// The bytes of one stored row of a channel: 1-bit rows are packed 8 pixels
// a byte, 16-bit samples take two bytes.
size_t RowBytesOf(const TImageProperties& props)
{
    return (static_cast<size_t>(props.PixelWidth) * props.SampleBits + 7) / 8;
}

// Big-endian 16-bit samples to 8 bits, rounded to the nearest, in place.
void NarrowTo8Bits(uint8_t* plane, int count)
{
    for (int i = 0; i < count; ++i) {
        const unsigned value = (plane[2 * i] << 8) | plane[2 * i + 1];
        plane[i] = static_cast<uint8_t>((value * 255 + 32767) / 65535);
    }
}

// CMYK channels store the paper's share: 255 is no ink.
void InvertInk(uint8_t* plane, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        plane[i] = static_cast<uint8_t>(~plane[i]);
}

}  // namespace

TPSDGraphic::TPSDGraphic() = default;
TPSDGraphic::~TPSDGraphic() = default;

bool TPSDGraphic::ProbeStream(TStream& stream)
{
    uint8_t bytes[6] = {};
    const bool enough = PeekBytes(stream, static_cast<int64_t>(HeaderSize), bytes, sizeof bytes);
    const THeaderFields header = ParseHeader(bytes, sizeof bytes);
    const auto upper = [](uint8_t c) { return static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c); };
    return enough && upper(bytes[0]) == '8' && upper(bytes[1]) == 'B' && upper(bytes[2]) == 'P' &&
           upper(bytes[3]) == 'S' && header.Version == 1;
}

bool TPSDGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    std::array<uint8_t, HeaderSize> bytes{};
    stream.ReadBuffer(bytes.data(), bytes.size());
    const THeaderFields header = ParseHeader(bytes.data(), bytes.size());
    if (std::memcmp(header.Signature.data(), "8BPS", 4) != 0)
        return false;
    FChannels = header.Channels;
    FColourMode = header.Mode;
    SkipSection(stream);
    SkipSection(stream);
    FStoredLayerCount = ReadLayerSection(stream);
    FTransparent = FStoredLayerCount < 0;  // the colour model depends on it
    Props.Flags = {flBigEndian};
    if (header.Mode == cmBitmap)
        Props.Flags.Include(flMinIsWhite);
    Props.SampleBits = static_cast<uint8_t>(header.Bits);
    Props.ChannelCount = static_cast<uint8_t>(header.Channels);
    Props.SampleCount = static_cast<uint8_t>(std::min<uint16_t>(header.Channels, 4));
    Props.PixelBits = static_cast<uint8_t>(Props.SampleCount * Props.SampleBits);
    Props.ColorModel = ModelOf(header.Mode, header.Channels, FTransparent);
    Props.PixelWidth = static_cast<int32_t>(std::min(header.Columns, LargestSide + 1));
    Props.PixelHeight = static_cast<int32_t>(std::min(header.Rows, LargestSide + 1));
    uint8_t compression[2];
    stream.ReadBuffer(compression, sizeof compression);
    Props.CompressionKind = compression[0] == 0 && compression[1] == 1 ? ckPackBits : ckNone;
    return true;
}

void TPSDGraphic::CheckLayout() const
{
    const bool knownDepth = Props.SampleBits == 8 || Props.SampleBits == 16 ||
                            (Props.SampleBits == 1 && FColourMode == cmBitmap);
    if (!knownDepth || FChannels < ColourChannels() || Props.PixelWidth < 1 || Props.PixelHeight < 1 ||
        Props.PixelWidth > static_cast<int32_t>(LargestSide) || Props.PixelHeight > static_cast<int32_t>(LargestSide))
        RaiseLoadError(SInvalidImageFormat, {FormatName});
    if (Props.ColorModel == clrUnknown)
        RaiseLoadError(SInvalidColorFormat, {FormatName});
}

// The channels that carry colour; RGB images with alpha count it among them.
int TPSDGraphic::ColourChannels() const
{
    switch (Props.ColorModel) {
    case clrRGB:
    case clrCIELab:
        return 3;
    case clrRGBA:
    case clrCMYK:
        return 4;
    default:
        return 1;
    }
}

// The colour manager's CMYK and Lab conversions take neither big-endian nor
// (for Lab) 16-bit samples; the reader narrows such samples to 8 bits first.
bool TPSDGraphic::NarrowsItself() const
{
    return Props.SampleBits == 16 && (Props.ColorModel == clrCMYK || Props.ColorModel == clrCIELab);
}

// Whether the channel after the colour ones is an alpha channel to lay over
// white (RGB images take theirs through the colour manager).
bool TPSDGraphic::HasSeparateAlpha() const
{
    return FTransparent && Props.ColorModel != clrRGBA && FColourMode != cmBitmap && FChannels > ColourChannels();
}

void TPSDGraphic::SetUpColours()
{
    TColorManager& colours = ColorMgr();
    colours.SourceFlags = {cvSwapBytes};
    if (NarrowsItself())
        NoteConversion(SSamplesReducedTo8);
    colours.SetSourceSampleBits(NarrowsItself() ? 8 : Props.SampleBits);
    colours.SetTargetSampleBits(Props.SampleBits == 16 ? 8 : Props.SampleBits);
    const auto samples = static_cast<uint8_t>(ColourChannels());
    colours.SetSourceSampleCount(samples);
    colours.SetTargetSampleCount(samples);
    colours.SetSourceModel(Props.ColorModel);
    switch (Props.ColorModel) {
    case clrIndexed:
    case clrGray:
        colours.SetTargetModel(Props.ColorModel);
        break;
    case clrRGB:
        colours.SetTargetModel(clrBGR);
        break;
    case clrRGBA:
        colours.SetTargetModel(clrBGRA);
        break;
    case clrCMYK:
        colours.SetTargetModel(clrBGR);
        colours.SetTargetSampleCount(3);
        break;
    case clrCIELab:
        colours.SourceFlags.Include(cvLabLightnessByte);
        colours.SourceFlags.Include(cvLabChromaBias);
        colours.SetTargetModel(clrBGR);
        break;
    default:
        break;
    }
    // Gray and indexed pictures with alpha become colour pictures over white.
    SetPixelFormat(IsGrayOrIndexed(Props.ColorModel) && HasSeparateAlpha() ? pf24bit : colours.PixelFormatFor(1));
}

// The palette of indexed pictures: red, green and blue in three runs of a
// third of the data each. Gray pictures get a gray ramp.
TPalette TPSDGraphic::ReadColourModeData(TStream& stream)
{
    const uint32_t length = ReadBigEndian32(stream);
    if (Props.ColorModel == clrIndexed) {
        if (length > PaletteBytes)
            RaiseLoadError(SInvalidImageFormat, {FormatName});
        std::array<uint8_t, PaletteBytes> data{};
        stream.ReadBuffer(data.data(), length);
        const uint32_t count = length / 3;
        return ColorMgr().MakeColourPalette({data.data(), data.data() + count, data.data() + 2 * count}, 2, count,
                                            false);
    }
    stream.SetPosition(stream.Position() + length);
    if (Props.ColorModel == clrGray)
        return ColorMgr().MakeGrayPalette(Props.Flags.Contains(flMinIsWhite));
    return {};
}

// No header makes the reader allocate more than the file could fill, even
// packed as densely as PackBits packs.
void TPSDGraphic::CheckDataFits(TStream& stream, size_t rowBytes) const
{
    const uint64_t rows = uint64_t{FChannels} * static_cast<uint64_t>(Props.PixelHeight);
    const uint64_t table = Props.CompressionKind == ckPackBits ? 2 * rows : 0;
    CheckImageFits(static_cast<uint64_t>(std::max<int64_t>(stream.Remaining(), 0)),
                   table + rows * rowBytes / BestPackingRatio, Props.PixelWidth, Props.PixelHeight, FormatName);
}

// Gray levels or palette indices with an alpha channel: their colours over
// white. Index is the row of 8-bit indices.
void TPSDGraphic::StoreIndexedOverWhite(const uint8_t* index, const uint8_t* alpha, uint8_t* target) const
{
    const TPalette& palette = FIndexColours;
    for (int x = 0; x < Props.PixelWidth; ++x) {
        const TPaletteEntry entry = index[x] < palette.size() ? palette[index[x]] : TPaletteEntry{255, 255, 255, 0};
        target[3 * x] = entry.Blue;
        target[3 * x + 1] = entry.Green;
        target[3 * x + 2] = entry.Red;
    }
    LayBGROverWhite(target, Props.PixelWidth, alpha, Props.SampleBits / 8);
}

// Row Y from its channel rows, laid over white where the file has alpha.
void TPSDGraphic::StoreRow(int y, uint8_t* const* planes, std::vector<uint8_t>& indices)
{
    uint8_t* target = ScanLine(y);
    const int width = Props.PixelWidth;
    const uint8_t* alpha = HasSeparateAlpha() ? planes[ColourChannels()] : nullptr;
    if (IsGrayOrIndexed(Props.ColorModel)) {
        uint8_t* levels = alpha ? indices.data() : target;
        if (Props.SampleBits == 16)
            ColorMgr().ConvertScanline({planes[0]}, levels, static_cast<uint32_t>(width), 0xFF);
        else
            std::memcpy(levels, planes[0], RowBytesOf(Props));
        if (alpha)
            StoreIndexedOverWhite(levels, alpha, target);
        return;
    }
    for (int c = 0; NarrowsItself() && c < ColourChannels(); ++c)
        NarrowTo8Bits(planes[c], width);
    if (Props.ColorModel == clrCMYK)
        for (int c = 0; c < 4; ++c)
            InvertInk(planes[c], static_cast<size_t>(width) * ColorMgr().SourceBits() / 8);
    ColorMgr().ConvertScanline(TSourcePlanes(reinterpret_cast<const void* const*>(planes),
                                             static_cast<size_t>(ColourChannels())),
                               target, static_cast<uint32_t>(width), 0xFF);
    if (Props.ColorModel == clrRGBA)
        LayBGRAOverWhite(target, width);
    else if (alpha)
        LayBGROverWhite(target, width, alpha, Props.SampleBits / 8);
}

// Answers whether any row was cut short; what a row lacks stays white.
bool TPSDGraphic::TransferRows(TPSDChannelRows& rows)
{
    const size_t rowBytes = RowBytesOf(Props);
    const int planeCount = ColourChannels() + (HasSeparateAlpha() ? 1 : 0);
    std::vector<uint8_t> buffer(static_cast<size_t>(planeCount) * rowBytes);
    std::array<uint8_t*, 5> planes{};
    for (int c = 0; c < planeCount; ++c)
        planes[static_cast<size_t>(c)] = buffer.data() + static_cast<size_t>(c) * rowBytes;
    std::vector<uint8_t> indices(static_cast<size_t>(Props.PixelWidth));
    bool cutShort = false;
    for (int y = 0; y < Props.PixelHeight; ++y) {
        size_t held = rowBytes;
        for (int c = 0; c < planeCount; ++c)
            held = std::min(held, rows.Read(c, y, planes[static_cast<size_t>(c)]));
        StoreRow(y, planes.data(), indices);
        if (held < rowBytes) {
            WhitenPixels(y, static_cast<int>(held * 8 / Props.SampleBits));
            cutShort = true;
        }
        NotifyRowDone(y, Props.PixelHeight);
    }
    return cutShort;
}

void TPSDGraphic::CheckHeader(TStream& stream)
{
    if (!ReadHeader(stream, 0))
        RaiseLoadError(SInvalidImageFormat, {FormatName});
    CheckLayout();
}

void TPSDGraphic::LoadPixels(TStream& stream)
{
    stream.Seek(HeaderSize, soCurrent);
    SetUpColours();
    FIndexColours = ReadColourModeData(stream);
    if (IsIndexed(PixelFormat()))
        SetPalette(FIndexColours);
    ColorMgr().SetSourceProfile(PSDImageResources::ReadColourProfile(stream));
    SkipSection(stream);
    // The merged image is all that is read.
    if (std::abs(FStoredLayerCount) > 1)
        NoteConversion(SLayersFlattened);
    stream.SetPosition(stream.Position() + 2);
    CheckDataFits(stream, RowBytesOf(Props));
    SetSize(Props.PixelWidth, Props.PixelHeight);  // after the palette, so new pixels are white
    TPSDChannelRows rows(stream, Props.CompressionKind == ckPackBits, FChannels, Props.PixelHeight,
                         RowBytesOf(Props));
    NotifyEnding();
    if (!IsGrayOrIndexed(Props.ColorModel)) {
        NotifyStarting(SLoadingData);
        NotifyEnding();
    }
    NotifyStarting(STransfering);
    if (TransferRows(rows))
        ShowWarning(SDamagedPSD);
}
