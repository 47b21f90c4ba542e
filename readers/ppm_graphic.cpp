/*
 * Loads portable maps into a bitmap. ReadHeader parses the text header to fill Props, while
 * LoadPixels parses it again from the stream and works from that result. Loading then runs in a
 * fixed order: check the size against the bytes left, set the pixel format and palette, set the
 * size, and pull the rows one by one through a TPPMRowReader into the outlet.
 */
#include "readers/ppm_graphic.h"

#include <vector>

#include "imaging/buffered_reader.h"
#include "imaging/row_outlet.h"
#include "platform/streams.h"
#include "readers/ppm_text.h"

ZV_DEFINE_GRAPHIC_CLASS(TPPMGraphic, DOzeriduZoDezazov, &TPPMGraphic::ProbeStream)

namespace {

constexpr const char* FormatName = "PBM, PGM or PPM";
constexpr const char* ShortName = "PPM";
constexpr uint32_t MaxSampleValue = 65535;

bool IsBitmapKind(int kind) { return kind == 1 || kind == 4; }
int SamplesOf(int kind) { return kind == 3 || kind == 6 ? 3 : 1; }

[[noreturn]] void RaiseInvalidFormat()
{
    DOzeriduZoDezazov::RaiseLoadError(SInvalidImageFormat, {FormatName});
}

}  // namespace

// MaxValue stays 1 for the bitmap kinds, whose headers carry no such number, so they pass the same
// range check as the others.
struct TPPMGraphic::THeader {
    int Kind = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t MaxValue = 1;
};

bool TPPMGraphic::ProbeStream(TStream& stream)
{
    uint8_t magic[2] = {};
    return PeekBytes(stream, 10, magic, sizeof magic) && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '6';
}

TPPMGraphic::THeader TPPMGraphic::ReadMagicAndSize(TBufferedReader& reader)
{
    THeader header;
    if (reader.NextByte() != 'P')
        RaiseInvalidFormat();
    header.Kind = ReadMagicDigit(reader);
    if (header.Kind < 1 || header.Kind > 6)
        RaiseInvalidFormat();
    header.Width = ReadNumber(reader);
    header.Height = ReadNumber(reader);
    if (!IsBitmapKind(header.Kind))
        header.MaxValue = ReadNumber(reader);
    // Width and height are later cast to signed 32-bit values, which the upper bounds keep from
    // turning negative. A MaxValue of 0 would make the row reader divide by zero when it scales
    // samples.
    if (header.Width == 0 || header.Height == 0 || header.Width > INT32_MAX || header.Height > INT32_MAX ||
        header.MaxValue == 0 || header.MaxValue > MaxSampleValue)
        RaiseInvalidFormat();
    return header;
}

bool TPPMGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    Props.CompressionKind = ckNone;
    uint8_t first = 0;
    if (stream.Read(&first, 1) != 1 || first != 'P')
        return false;
    // The first byte is put back because ReadMagicAndSize expects to read the "P" itself.
    stream.Seek(-1, soCurrent);
    TBufferedReader reader(stream, FormatMessage(SStreamReadErrorIn, {ShortName}));
    const THeader header = ReadMagicAndSize(reader);
    Props.PixelWidth = static_cast<int32_t>(header.Width);
    Props.PixelHeight = static_cast<int32_t>(header.Height);
    Props.ColorModel = SamplesOf(header.Kind) == 3 ? clrRGB : clrIndexed;
    Props.SampleCount = static_cast<uint8_t>(SamplesOf(header.Kind));
    // This describes the rows as delivered, not as stored: samples of maps with a MaxValue above
    // 255 take two bytes in the file, but the row reader scales them to 8 bits. A P6 image thus
    // always gets 24 bits per pixel.
    Props.SampleBits = IsBitmapKind(header.Kind) ? 1 : 8;
    Props.PixelBits = static_cast<uint8_t>(Props.SampleBits * Props.SampleCount);
    return true;
}

void TPPMGraphic::PrepareBitmap(const THeader& header, TRowOutlet& outlet)
{
    if (SamplesOf(header.Kind) == 3) {
        SetPixelFormat(pf24bit);
    } else {
        const bool bitmap = IsBitmapKind(header.Kind);
        ColorMgr().SetTargetSampleCount(1);
        ColorMgr().SetTargetSampleBits(bitmap ? 1 : 8);
        SetPixelFormat(bitmap ? pf1bit : pf8bit);
        // Bitmaps store 1 for black; gray maps store the gray level.
        SetPalette(ColorMgr().MakeGrayPalette(bitmap));
    }
    // The size comes last, when the pixel format and any palette are already in place.
    outlet.SetSize(static_cast<int>(header.Width), static_cast<int>(header.Height));
}

void TPPMGraphic::ReadPixels(TBufferedReader& reader, const THeader& header, TRowOutlet& outlet)
{
    // One row reader serves the whole image, since its scale table and buffer are built once and
    // each ReadRow continues where the last one stopped in the file.
    TPPMRowReader rowReader(reader, header.Kind, header.Width, header.MaxValue);
    for (uint32_t row = 0; row < header.Height; ++row) {
        rowReader.ReadRow(outlet.Row(static_cast<int>(row)));
        outlet.RowDone();
        NotifyRowDone(static_cast<int>(row), static_cast<int>(header.Height));
    }
}

const char* TPPMGraphic::LoadErrorName() const
{
    return FormatName;
}

void TPPMGraphic::LoadPixels(TStream& stream)
{
    TBufferedReader reader(stream, FormatMessage(SStreamReadErrorIn, {ShortName}));
    const THeader header = ReadMagicAndSize(reader);
    // The buffered reader may already have taken pixel bytes from the stream while parsing the
    // header, so they are added to what the stream has left. The check comes before the outlet
    // gets its size, so a short file claiming huge dimensions is measured first.
    CheckImageFits(static_cast<uint64_t>(stream.Remaining()) + reader.BufferedBytes(),
                   MinimumPixelBytes(header.Kind, header.Width, header.Height, header.MaxValue), header.Width,
                   header.Height, ShortName);
    TRowOutlet outlet(*this, RowSink);
    PrepareBitmap(header, outlet);
    ReadPixels(reader, header, outlet);
}
