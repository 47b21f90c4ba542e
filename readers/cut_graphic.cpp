#include "readers/cut_graphic.h"

#include <algorithm>
#include <filesystem>

#include "codecs/run_length_decoders.h"
#include "platform/endian_bytes.h"
#include "platform/streams.h"
#include "readers/cut_palette_file.h"
#include "readers/decoded_extent.h"
#include "imaging/damaged_areas.h"

ZV_DEFINE_GRAPHIC_CLASS(TCUTGraphic, DOzeriduZoDezazov, &TCUTGraphic::ProbeStream)

namespace {

constexpr const char* FormatName = "CUT";
constexpr const char* SDamagedCUT =
    "The Dr. Halo file is damaged or cut short: the parts of the image it does not hold are left white.";
constexpr size_t HeaderSize = 6;
// A row is its 2-byte length, packets of at most 127 pixels in 2 bytes, and
// the terminating 0.
constexpr uint64_t RowFrameBytes = 3;
constexpr uint64_t MostPixelsPerRun = 127;

std::vector<uint8_t> ReadRest(TStream& stream)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(stream.Remaining()));
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// The packed bytes of the row at Row: its byte count and as many bytes as
// that counts (its packets and the terminating 0), no further than the file
// holds. A row that runs on past them ends there, where the next one starts.
int32_t PackedRowSize(const TEndianBytes& packed, size_t row)
{
    const uint64_t counted = 2 + uint64_t{packed.Read16(row).value_or(0)};
    return static_cast<int32_t>(std::min<uint64_t>(counted, packed.Size() - row));
}

}  // namespace

bool TCUTGraphic::ProbeStream(TStream&)
{
    return false;
}

bool TCUTGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    SetPixelFormat(pf8bit);
    uint8_t bytes[4] = {};
    stream.ReadBuffer(bytes, sizeof bytes);
    const TEndianBytes fields(bytes, sizeof bytes);
    Props.PixelWidth = fields.Read16(0).value_or(0);
    Props.PixelHeight = fields.Read16(2).value_or(0);
    Props.ColorModel = clrIndexed;
    Props.SampleBits = 8;
    Props.SampleCount = 1;
    Props.PixelBits = 8;
    Props.CompressionKind = ckRLE;
    return true;
}

void TCUTGraphic::LoadFromFile(const std::string& fileName)
{
    // Only for this load: a later one from a stream has no folder to look in.
    struct TForgetPaletteFile {
        std::string& Name;
        ~TForgetPaletteFile() { Name.clear(); }
    } forget{FPaletteFileName};
    FPaletteFileName = std::filesystem::path(fileName).replace_extension(".pal").string();
    DOzeriduZoDezazov::LoadFromFile(fileName);
}

bool TCUTGraphic::HasPaletteFile() const
{
    std::error_code error;
    return !FPaletteFileName.empty() && std::filesystem::exists(FPaletteFileName, error);
}

void TCUTGraphic::DecodeRows(const std::vector<uint8_t>& packed, TDamagedAreas& damage)
{
    const int width = Props.PixelWidth, height = Props.PixelHeight;
    const TEndianBytes rows(packed.data(), packed.size());
    TCUTRLEDecoder decoder;
    std::vector<uint8_t> scratch;
    const uint8_t* source = packed.data();
    for (int row = 0; row < height; ++row) {
        const size_t start = static_cast<size_t>(source - packed.data());
        const size_t pixels = DecodeAndMeasure(decoder, source, PackedRowSize(rows, start), ScanLine(row),
                                               static_cast<size_t>(width), width, scratch);
        damage.Add({static_cast<int>(pixels), row, width, row + 1});
        NotifyRowDone(row, height);
    }
}

// An image without pixels would convert to an empty file.
void TCUTGraphic::CheckHeader(TStream& stream)
{
    ReadHeader(stream, 0);
    if (Props.PixelWidth == 0 || Props.PixelHeight == 0)
        RaiseLoadError(SInvalidImageFormat, {FormatName});
}

void TCUTGraphic::LoadPixels(TStream& stream)
{
    stream.Seek(HeaderSize, soCurrent);
    // No header makes the reader allocate more than the file could fill with
    // its rows packed as densely as the format packs.
    const uint64_t runsPerRow = (uint64_t(Props.PixelWidth) + MostPixelsPerRun - 1) / MostPixelsPerRun;
    const uint64_t leastRowBytes = RowFrameBytes + 2 * runsPerRow;
    CheckImageFits(static_cast<uint64_t>(stream.Remaining()), uint64_t(Props.PixelHeight) * leastRowBytes,
                   Props.PixelWidth, Props.PixelHeight, FormatName);
    // Without a palette file the indices are levels of one 8-bit gray.
    ColorMgr().SetTargetSampleBits(8);
    ColorMgr().SetTargetSampleCount(1);
    SetPalette(HasPaletteFile() ? ReadCUTPaletteFile(FPaletteFileName) : ColorMgr().MakeGrayPalette(false));
    SetSize(Props.PixelWidth, Props.PixelHeight);
    TDamagedAreas damage(SDamagedCUT);
    DecodeRows(ReadRest(stream), damage);
    damage.Report(*this);
}
