/*
 * Loads an RLA image by following its table of row offsets and unpacking each row's channels one
 * after another. ReadHeader takes geometry and colour layout from the fixed header, and
 * CheckHeader derives the bytes per value, on which the layout check and the plane sizes rest.
 * Every row is unpacked into the same planes, cut to one byte a value and converted into the
 * bitmap. Pixels missing at the end of a row are gathered as damaged areas and reported once all
 * rows are done.
 */
#include "readers/rla_graphic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "platform/endian_bytes.h"
#include "platform/streams.h"
#include "readers/alpha_over_white.h"
#include "readers/decoded_extent.h"
#include "readers/rla_header.h"
#include "imaging/damaged_areas.h"

ZV_DEFINE_GRAPHIC_CLASS(TRLAGraphic, DOzeriduZoDezazov, &TRLAGraphic::ProbeStream)

namespace {

constexpr const char* FormatName = "RLA";
constexpr const char* SDamagedRLA =
    "The Alias/Wavefront file is damaged or cut short: the parts of the image it does not hold are left white.";
constexpr uint16_t Revision = 0xFFFE;
constexpr int MostChannelBits = 16;
// A packet stores at most 128 bytes in 2.
constexpr uint64_t MostBytesPerRun = 128;

std::array<uint8_t, RLAHeaderSize> ReadHeaderBytes(TStream& stream)
{
    std::array<uint8_t, RLAHeaderSize> bytes{};
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// Values of more than one byte keep their high byte, the first stored.
void KeepHighBytes(uint8_t* plane, int count, int valueBytes)
{
    // Works in place from the front: value i comes from i * valueBytes, which lies beyond the
    // bytes already overwritten. With two bytes a value, 12 34 56 78 starts as 12 56 afterwards.
    // Value 0 is in place from the start.
    for (int i = 1; i < count && valueBytes > 1; ++i)
        plane[i] = plane[static_cast<size_t>(i) * valueBytes];
}

}  // namespace

bool TRLAGraphic::ProbeStream(TStream& stream)
{
    std::array<uint8_t, RLAHeaderSize> bytes{};
    if (!PeekBytes(stream, RLAHeaderSize, bytes.data(), bytes.size()))
        return false;
    const TRLAHeader header = ParseRLAHeader(bytes.data(), bytes.size());
    return header.Revision == Revision && (header.Space == "rgb" || header.Space == "xyz");
}

bool TRLAGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    const std::array<uint8_t, RLAHeaderSize> bytes = ReadHeaderBytes(stream);
    const TRLAHeader header = ParseRLAHeader(bytes.data(), bytes.size());
    if (header.Space == "xyz")
        return false;
    // The edges are inclusive: Left 0 and Right 639 make 640 pixels. Rows may run either way, so
    // Bottom 0 with Top 479 makes 480 rows, stored from the bottom up.
    Props.PixelWidth = header.Right - header.Left + 1;
    Props.PixelHeight = std::abs(header.Bottom - header.Top) + 1;
    FRowsBottomUp = header.Bottom < header.Top;
    Props.SampleCount = static_cast<uint8_t>(header.ColourChannels + (header.MatteChannels == 1 ? 1 : 0));
    Props.SampleBits = static_cast<uint8_t>(header.ChannelBits);
    Props.PixelBits = static_cast<uint8_t>(Props.SampleBits * Props.SampleCount);
    Props.Flags = {flBigEndian};
    Props.ColorModel = header.Space != "rgb" ? clrUnknown : header.MatteChannels == 1 ? clrRGBA : clrRGB;
    Props.CompressionKind = ckRLE;
    Props.GammaValue = RLAGammaValue(header.Gamma);
    return true;
}

// Only red, green and blue, with or without matte, of 1 to 16 bits are read;
// no header makes the reader allocate more than the file could fill with its
// rows packed as densely as the format packs.
void TRLAGraphic::CheckLayout(TStream& stream) const
{
    if (Props.PixelWidth < 1 || Props.ColorModel == clrUnknown)
        RaiseLoadError(SInvalidImageFormat, {FormatName});
    if (Props.SampleCount != (Props.ColorModel == clrRGBA ? 4 : 3) || Props.SampleBits < 1 ||
        Props.SampleBits > MostChannelBits)
        RaiseLoadError(SInvalidColorFormat, {FormatName});
    const uint64_t rowBytes = uint64_t(Props.PixelWidth) * FValueBytes;
    // A channel takes at least its 2-byte length and 2 bytes a run, a row also its 4-byte offset.
    // For 640 one-byte pixels that is 5 runs, 12 bytes a channel and 40 bytes a row of three
    // channels.
    const uint64_t packedChannel = 2 + 2 * ((rowBytes + MostBytesPerRun - 1) / MostBytesPerRun);
    const uint64_t packedRow = 4 + Props.SampleCount * packedChannel;
    CheckImageFits(static_cast<uint64_t>(stream.Remaining()), uint64_t(Props.PixelHeight) * packedRow,
                   Props.PixelWidth, Props.PixelHeight, FormatName);
}

// Values reach the colour manager as bytes.
void TRLAGraphic::PrepareColours()
{
    TColorManager& colours = ColorMgr();
    colours.SetSourceSampleCount(Props.SampleCount);
    colours.SetTargetSampleCount(Props.SampleCount);
    colours.SetSourceSampleBits(8);
    colours.SetTargetSampleBits(8);
    colours.SetSourceModel(Props.ColorModel);
    colours.SetTargetModel(Props.ColorModel == clrRGBA ? clrBGRA : clrBGR);
    if (Props.GammaValue != 1.0f) {
        colours.SetGammaValues(Props.GammaValue, 2.2f);
        colours.TargetFlags.Include(cvGamma);
        Props.Flags.Include(flUseGamma);
    }
    SetPixelFormat(colours.PixelFormatFor(1));
}

void TRLAGraphic::ReadRowOffsets(TStream& stream)
{
    FRowOffsets.assign(static_cast<size_t>(Props.PixelHeight), 0);
    stream.ReadBuffer(FRowOffsets.data(), FRowOffsets.size() * sizeof(uint32_t));
    // The offsets are stored high byte first, so they are swapped in place on little-endian
    // machines.
    if constexpr (std::endian::native == std::endian::little)
        SwapBytes32Array(FRowOffsets.data(), FRowOffsets.size());
}

int TRLAGraphic::ReadChannel(TStream& stream, uint8_t* plane)
{
    uint8_t lengthBytes[2] = {};
    if (stream.Read(lengthBytes, sizeof lengthBytes) != sizeof lengthBytes)
        return 0;
    FPacked.resize(TEndianBytes(lengthBytes, sizeof lengthBytes, true).Read16(0).value_or(0));
    // A short read is accepted: what arrived is decoded, and the result tells how many pixels it
    // gave.
    const size_t packedBytes = stream.Read(FPacked.data(), FPacked.size());
    const uint8_t* source = FPacked.data();
    const size_t rowBytes = static_cast<size_t>(Props.PixelWidth) * FValueBytes;
    const size_t written = DecodeAndMeasure(FDecoder, source, static_cast<int32_t>(packedBytes), plane, rowBytes,
                                            static_cast<int32_t>(rowBytes), FScratch);
    // A value cut in half does not count: 7 bytes of two-byte values are 3 pixels.
    return static_cast<int>(written / FValueBytes);
}

int TRLAGraphic::ReadRowPlanes(TStream& stream, int row)
{
    const int64_t offset = int64_t{StreamOrigin} + FRowOffsets[static_cast<size_t>(row)];
    // The planes then keep the previous row's bytes; the answer 0 makes TransferRows mark the
    // whole row as damaged.
    if (offset >= stream.Size())
        return 0;
    stream.SetPosition(offset);
    const size_t planeBytes = static_cast<size_t>(Props.PixelWidth) * FValueBytes;
    int pixels = Props.PixelWidth;
    for (int c = 0; c < Props.SampleCount; ++c) {
        uint8_t* plane = FPlanes.data() + c * planeBytes;
        // The channels lie one behind another, so the next is read even after a short one. Only
        // pixels that all channels hold are counted.
        pixels = std::min(pixels, ReadChannel(stream, plane));
        KeepHighBytes(plane, Props.PixelWidth, FValueBytes);
    }
    return pixels;
}

void TRLAGraphic::TransferRows(TStream& stream, TDamagedAreas& damage)
{
    const int width = Props.PixelWidth, height = Props.PixelHeight;
    const size_t planeBytes = static_cast<size_t>(width) * FValueBytes;
    FPlanes.assign(planeBytes * Props.SampleCount, 0);
    // With three channels the last pointer is just the end of FPlanes and is left out by the count
    // given to TSourcePlanes. CheckLayout admits only 3 or 4 channels.
    const void* const planes[4] = {FPlanes.data(), FPlanes.data() + planeBytes, FPlanes.data() + 2 * planeBytes,
                                   FPlanes.data() + 3 * planeBytes};
    for (int i = 0; i < height; ++i) {
        const int pixels = ReadRowPlanes(stream, i);
        const int row = FRowsBottomUp ? height - 1 - i : i;
        uint8_t* target = ScanLine(row);
        ColorMgr().ConvertScanline(TSourcePlanes(planes, Props.SampleCount), target, width, 0xFF);
        if (Props.ColorModel == clrRGBA)
            LayBGRAOverWhite(target, width);
        // The area runs from the first missing pixel to the right edge: 600 of 640 pixels decoded
        // give columns 600 to 640, a full row an empty area.
        damage.Add({pixels, row, width, row + 1});
        NotifyRowDone(i, height);
    }
}

// Images in another colour space load as nothing, which would convert to an
// empty file.
void TRLAGraphic::CheckHeader(TStream& stream)
{
    if (!ReadHeader(stream, 0))
        RaiseLoadError(SInvalidImageFormat, {FormatName});
    // Has to stand between the two calls: it needs the bits from ReadHeader, and CheckLayout
    // computes with it. 8 bits give 1, 9 to 16 give 2.
    FValueBytes = (Props.SampleBits + 7) / 8;
    CheckLayout(stream);
}

void TRLAGraphic::LoadPixels(TStream& stream)
{
    // A destructor empties the working buffers, so this also happens when an exception ends the
    // loading.
    struct TCleanUp {
        TRLAGraphic& Self;
        ~TCleanUp()
        {
            Self.FRowOffsets = {};
            Self.FPlanes = {};
            Self.FPacked = {};
            Self.FScratch = {};
        }
    } cleanUp{*this};

    PrepareColours();
    SetSize(Props.PixelWidth, Props.PixelHeight);
    stream.Seek(RLAHeaderSize, soCurrent);
    ReadRowOffsets(stream);
    TDamagedAreas damage(SDamagedRLA);
    TransferRows(stream, damage);
    damage.Report(*this);
}
