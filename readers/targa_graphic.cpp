#include "readers/targa_graphic.h"

#include <array>
#include <vector>

#include "codecs/targa_rle_decoder.h"
#include "platform/streams.h"
#include "readers/alpha_over_white.h"
#include "readers/decoded_extent.h"
#include "readers/targa_colour_map.h"
#include "readers/targa_header.h"
#include "readers/tiff_damage.h"

ZV_DEFINE_GRAPHIC_CLASS(TTargaGraphic, DOzeriduZoDezazov, &TTargaGraphic::ProbeStream)

namespace {

constexpr const char* ShortName = "TGA";
constexpr const char* SDamagedTarga =
    "The TGA file is damaged or cut short: the parts of the image it does not hold are left white.";
// The longest run-length packet, in pixels.
constexpr uint64_t MaxPacketPixels = 128;

std::array<uint8_t, TTargaHeader::Size> ReadHeaderBytes(TStream& stream)
{
    std::array<uint8_t, TTargaHeader::Size> bytes{};
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

struct TPixelLayout {
    TColorModel Model;
    uint8_t SampleBits;
    uint8_t SampleCount;
};

TPixelLayout LayoutOf(const TTargaHeader& header)
{
    switch (header.PixelDepth) {
    case 8:
        return {header.IsGray() ? clrGray : clrIndexed, 8, 1};
    case 15:
    case 16:
        return {clrRGB, 5, 3};
    case 24:
        return {clrRGB, 8, 3};
    case 32:
        return {clrRGBA, 8, 4};
    default:
        return {clrUnknown, 8, 0};
    }
}

}  // namespace

bool TTargaGraphic::ProbeStream(TStream& stream)
{
    std::array<uint8_t, TTargaHeader::Size> bytes{};
    return PeekBytes(stream, static_cast<int64_t>(bytes.size()), bytes.data(), bytes.size()) &&
           TTargaHeader::Parse(bytes).Plausible();
}

bool TTargaGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    std::array<uint8_t, TTargaHeader::Size> bytes{};
    stream.Read(bytes.data(), bytes.size());
    const TTargaHeader header = TTargaHeader::Parse(bytes);
    const TPixelLayout layout = LayoutOf(header);
    Props.ColorModel = layout.Model;
    Props.SampleBits = layout.SampleBits;
    Props.SampleCount = layout.SampleCount;
    Props.PixelBits = static_cast<uint8_t>(layout.SampleBits * layout.SampleCount);
    Props.PixelWidth = header.Width;
    Props.PixelHeight = header.Height;
    Props.CompressionKind = header.IsRunLength() ? ckRLE : ckNone;
    return true;
}

void TTargaGraphic::PrepareBitmap(TStream& stream, const TTargaHeader& header)
{
    TColorManager& colours = ColorMgr();
    colours.SetSourceSampleCount(Props.SampleCount);
    colours.SetTargetSampleCount(Props.SampleCount);
    colours.SetSourceModel(Props.ColorModel);
    colours.SourceFlags = {};
    colours.SetTargetModel(clrBGR);
    colours.SetSourceSampleBits(Props.SampleBits);
    colours.SetTargetSampleBits(Props.SampleBits);
    SetPixelFormat(colours.PixelFormatFor(1));

    // A gray image that carries a colour map all the same is shown gray.
    if (header.HasColorMap()) {
        const TPalette palette = ReadTargaColourMap(stream, header, colours);
        if (!header.IsGray() && !palette.empty())
            SetPalette(palette);
    }
    if (header.IsGray())
        SetPalette(colours.MakeGrayPalette(false));
    CheckDataFits(stream, header);
    SetSize(header.Width, header.Height);
}

// A header cannot make the reader allocate more than the file could fill:
// packed rows need one packet per 128 pixels, all others (also those of
// image types without pixel data) every pixel.
void TTargaGraphic::CheckDataFits(TStream& stream, const TTargaHeader& header)
{
    const uint64_t pixels = uint64_t{header.Width} * header.Height;
    const uint64_t minimum = header.IsRunLength()
                                 ? (pixels + MaxPacketPixels - 1) / MaxPacketPixels * (1 + header.PixelBytes())
                                 : pixels * header.PixelBytes();
    CheckImageFits(static_cast<uint64_t>(stream.Remaining()), minimum, header.Width, header.Height, ShortName);
}

int TTargaGraphic::TargetRow(int storedRow, const TTargaHeader& header) const
{
    return header.TopDown() ? storedRow : header.Height - 1 - storedRow;
}

// Transparent pixels of 32-bit images come out white.
void TTargaGraphic::FinishRow(int storedRow, const TTargaHeader& header, int pixels)
{
    if (header.PixelDepth == 32)
        LayBGRAOverWhite(ScanLine(TargetRow(storedRow, header)), pixels);
    NotifyRowDone(storedRow, header.Height);
}

void TTargaGraphic::ReadRawRows(TStream& stream, const TTargaHeader& header)
{
    const size_t rowBytes = header.Width * header.PixelBytes();
    for (int r = 0; r < header.Height; ++r) {
        stream.ReadBuffer(ScanLine(TargetRow(r, header)), rowBytes);
        FinishRow(r, header, header.Width);
    }
}

// Each row is decoded from a window of the packed data that holds any row's
// packets, the last one crossing the row's end included; the stream then
// goes back to just after the packets the row consumed.
void TTargaGraphic::ReadRunLengthRows(TStream& stream, const TTargaHeader& header, TDamagedAreas& damage)
{
    const size_t pixelBytes = header.PixelBytes();
    const size_t rowBytes = header.Width * pixelBytes;
    std::vector<uint8_t> packed(header.Width * (1 + pixelBytes) + MaxPacketPixels * pixelBytes + 1);
    std::vector<uint8_t> scratch;
    TTargaRLEDecoder decoder(header.PixelDepth);
    for (int r = 0; r < header.Height; ++r) {
        const size_t bytesRead = stream.Read(packed.data(), packed.size());
        const uint8_t* source = packed.data();
        const int row = TargetRow(r, header);
        const size_t written =
            DecodeAndMeasure(decoder, source, static_cast<int32_t>(bytesRead), ScanLine(row), rowBytes, header.Width,
                             scratch);
        stream.Seek(static_cast<int64_t>(source - packed.data()) - static_cast<int64_t>(bytesRead), soCurrent);
        const int pixels = static_cast<int>(written / pixelBytes);
        damage.Add({pixels, row, header.Width, row + 1});
        FinishRow(r, header, pixels);
    }
}

void TTargaGraphic::LoadFromStream(TStream& stream)
{
    BeginLoad(stream);
    ReadHeader(stream, 0);
    stream.SetPosition(StreamOrigin);
    ProgressArea = {0, 0, Props.PixelWidth, 1};
    NotifyStarting(SPreparing);

    const TTargaHeader header = TTargaHeader::Parse(ReadHeaderBytes(stream));
    stream.Seek(header.IDLength, soCurrent);
    PrepareBitmap(stream, header);
    NotifyEnding();
    NotifyStarting(STransfering);

    TDamagedAreas damage(SDamagedTarga);
    if (header.IsRaw())
        ReadRawRows(stream, header);
    else if (header.IsRunLength())
        ReadRunLengthRows(stream, header, damage);
    damage.Report(*this);
    NotifyEnding();
}
