#include "readers/eps_graphic.h"

#include "platform/endian_bytes.h"
#include "platform/streams.h"

ZV_DEFINE_GRAPHIC_CLASS(TEPSGraphic, TTIFFGraphic, &TEPSGraphic::ProbeStream)

namespace {

constexpr uint32_t EPSMagic = 0xC6D3D0C5;
constexpr size_t HeaderSize = 30;
constexpr size_t TIFFOffsetField = 20;
constexpr size_t TIFFLengthField = 24;

struct TPreview {
    bool MagicMatches;
    uint32_t Offset;  // from the start of the header
    uint32_t Length;
};

// Reads the header from the stream's position; the position moves past it.
TPreview ReadPreview(TStream& stream)
{
    uint8_t header[HeaderSize] = {};
    const size_t read = stream.Read(header, HeaderSize);
    const TEndianBytes bytes(header, read);
    return {bytes.Read32(0) == EPSMagic, bytes.Read32(TIFFOffsetField).value_or(0),
            bytes.Read32(TIFFLengthField).value_or(0)};
}

}  // namespace

bool TEPSGraphic::ProbeStream(TStream& stream)
{
    if (stream.Remaining() <= int64_t(HeaderSize))
        return false;
    const int64_t start = stream.Position();
    const TPreview preview = ReadPreview(stream);
    stream.SetPosition(start);
    return preview.MagicMatches && preview.Offset > HeaderSize && preview.Length > 0;
}

void TEPSGraphic::LoadFromStream(TStream& stream)
{
    const int64_t start = stream.Position();
    const TPreview preview = ReadPreview(stream);
    // Without a preview there is nothing this program can show.
    if (!preview.MagicMatches || preview.Length == 0)
        RaiseLoadError(SInvalidImageFormat, {"EPS"});
    stream.SetPosition(start + preview.Offset);
    TTIFFGraphic::LoadFromStream(stream);
}
