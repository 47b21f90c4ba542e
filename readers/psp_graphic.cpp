/*
 * Loads a Paint Shop Pro image by walking its top-level blocks, decoding the channels of one layer
 * into separate planes and converting these row by row into the bitmap. ReadHeader fixes the
 * version and the image properties, CheckLayout refuses unusable ones, and LoadPixels then starts
 * over from the file header. The version decides in the later steps which length fields are read.
 * Each plane's count of decoded bytes tells which rows are held whole; the others turn white and
 * mark the image as damaged.
 */
#include "readers/psp_graphic.h"

#include <algorithm>
#include <new>
#include <string>

#include <zlib.h>

#include "codecs/jpeg_plane_decoder.h"
#include "codecs/lz77_decoder.h"
#include "codecs/run_length_decoders.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "readers/alpha_over_white.h"
#include "readers/decoded_extent.h"
#include "readers/psp_blocks.h"

ZV_DEFINE_GRAPHIC_CLASS(TPSPGraphic, DOzeriduZoDezazov, &TPSPGraphic::ProbeStream)

namespace {

constexpr const char* FormatName = "PSP";
constexpr const char* SDamagedPSP =
    "The Paint Shop Pro file is damaged or cut short: the parts of the image it does not hold are left white.";
constexpr size_t LayerNameSizeV3 = 256;
constexpr size_t LayerInfoSize = 115;
// Deflate packs at most about 1032 bytes into one.
constexpr uint64_t BestPackingRatio = 1032;

TCompressionKind CompressionKindOf(uint16_t compression)
{
    switch (compression) {
    case 0: return ckNone;
    case 1: return ckRLE;
    case 2: return ckDeflate;
    case 3: return ckJPEG;
    default: return ckUnknown;
    }
}

// Bytes of one row in a channel plane; 4-bit rows hold one byte more than
// their pixels need.
size_t RowBytesFor(int width, int bits)
{
    // At 4 bits, widths 6 and 7 both give 4 bytes; at 1 bit, width 9 gives 2.
    switch (bits) {
    case 1: return (static_cast<size_t>(width) + 7) / 8;
    case 4: return static_cast<size_t>(width) / 2 + 1;
    default: return static_cast<size_t>(width);
    }
}

void Skip(TStream& stream, int64_t count)
{
    stream.SetPosition(stream.Position() + count);
}

}  // namespace

TPSPGraphic::TPSPGraphic() = default;
TPSPGraphic::~TPSPGraphic() = default;

bool TPSPGraphic::ProbeStream(TStream& stream)
{
    const int64_t start = stream.Position();
    // The size is tested first, so the header is read only where more than its 36 bytes remain.
    const bool found = stream.Remaining() > PSPFileHeaderSize && ReadPSPFileHeader(stream) != 0;
    stream.SetPosition(start);
    return found;
}

bool TPSPGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    FMajorVersion = ReadPSPFileHeader(stream);
    TPSPBlock block;
    if (FMajorVersion == 0 || !ReadPSPBlockHeader(stream, FMajorVersion, block))
        return false;
    const TPSPAttributes attributes = ReadPSPAttributes(stream, FMajorVersion);
    Props.FormatVersion = FMajorVersion;
    Props.PixelWidth = attributes.Width;
    Props.PixelHeight = attributes.Height;
    // Unit 2 counts dots per centimetre: 100 of them become 254 per inch. Other units pass
    // unchanged.
    const double dotsPerInch = attributes.Resolution * (attributes.ResolutionUnit == 2 ? 2.54 : 1.0);
    Props.XDensity = Props.YDensity = static_cast<float>(dotsPerInch);
    Props.CompressionKind = CompressionKindOf(attributes.Compression);
    // Depth 24 is split into three samples of 8 bits and is RGB whatever the grey flag says. Other
    // depths are one sample, which the flag makes gray or indexed.
    const bool colour = attributes.BitDepth == 24;
    Props.SampleBits = static_cast<uint8_t>(colour ? 8 : attributes.BitDepth);
    Props.SampleCount = colour ? 3 : 1;
    Props.ColorModel = colour ? clrRGB : attributes.Grey ? clrGray : clrIndexed;
    Props.PixelBits = static_cast<uint8_t>(Props.SampleBits * Props.SampleCount);
    return true;
}

// Sizes the file could not fill, even deflated as densely as deflate packs,
// are refused before anything is allocated.
void TPSPGraphic::CheckLayout(TStream& stream) const
{
    if (Props.SampleBits != 1 && Props.SampleBits != 4 && Props.SampleBits != 8)
        RaiseLoadError(SInvalidColorFormat, {FormatName});
    if (Props.PixelWidth < 1 || Props.PixelHeight < 1 || Props.CompressionKind == ckUnknown)
        RaiseLoadError(SInvalidImageFormat, {FormatName});
    // A single plane serves as the least the file has to fill: 1000 by 1032 pixels of 8 bits are
    // 1032000 bytes, which need at least 1000 packed ones.
    const uint64_t planeBytes = RowBytesFor(Props.PixelWidth, Props.SampleBits) * uint64_t(Props.PixelHeight);
    CheckImageFits(static_cast<uint64_t>(std::max<int64_t>(stream.Size() - StreamOrigin, 0)),
                   planeBytes / BestPackingRatio, Props.PixelWidth, Props.PixelHeight, FormatName);
}

void TPSPGraphic::SetUpColours()
{
    TColorManager& colours = ColorMgr();
    colours.SourceFlags = {};
    colours.SetSourceSampleBits(Props.SampleBits);
    colours.SetTargetSampleBits(Props.SampleBits);
    colours.SetSourceSampleCount(Props.SampleCount);
    colours.SetTargetSampleCount(Props.SampleCount);
    colours.SetSourceModel(Props.ColorModel);
    colours.SetTargetModel(Props.ColorModel == clrRGB ? clrBGR : Props.ColorModel);
    SetPixelFormat(colours.PixelFormatFor(1));
    // Gray images need not have a palette block.
    if (Props.ColorModel == clrGray)
        SetPalette(colours.MakeGrayPalette(false));
    // Has to be set before a channel is read, since planes are sized and whole rows counted by it.
    FRowBytes = RowBytesFor(Props.PixelWidth, Props.SampleBits);
    SetSize(Props.PixelWidth, Props.PixelHeight);
}

void TPSPGraphic::ReadPalette(TStream& stream)
{
    if (FMajorVersion >= 4)
        ReadPSP32(stream);  // chunk length
    const uint32_t count = ReadPSP32(stream);
    // The count is checked before it sizes the buffer; 256 entries of four bytes take 1024.
    if (count > MaxPaletteEntries)
        RaiseLoadError(SInvalidImageFormat, {FormatName});
    std::vector<uint8_t> entries(4 * static_cast<size_t>(count));
    stream.ReadBuffer(entries.data(), entries.size());
    SetPalette(ColorMgr().MakeColourPalette({entries.data()}, 1, count, true));
}

// Reads a layer's name and information; answers whether it is a raster
// layer to load, the stream then standing at its bitmap and channel counts.
bool TPSPGraphic::AcceptsLayer(TStream& stream, const TPSPBlock&)
{
    uint8_t information[LayerInfoSize];
    // Version 3 has a name field of fixed size and no chunk length, so the stream already stands
    // at the counts once the information is read.
    if (FMajorVersion == 3) {
        Skip(stream, LayerNameSizeV3);
        stream.ReadBuffer(information, sizeof information);
        return information[0] == 0;
    }
    const int64_t chunkStart = stream.Position();
    const uint32_t chunkLength = ReadPSP32(stream);
    // The argument is evaluated before Skip asks for the position, so the skip starts behind the
    // name's length field.
    Skip(stream, ReadPSP16(stream));
    stream.ReadBuffer(information, sizeof information);
    // The chunk length counts from its own first byte. Jumping to the chunk's end passes whatever
    // follows the bytes read here.
    stream.SetPosition(chunkStart + chunkLength);
    return information[0] < 2;
}

// Refused layers are passed by the end of their block, wherever AcceptsLayer stopped reading. The
// first accepted one ends the search, so layers behind it are not loaded.
bool TPSPGraphic::LoadLayerBank(TStream& stream, const TPSPBlock& bank)
{
    TPSPBlock layer;
    while (stream.Position() < bank.End() && ReadPSPBlockHeader(stream, FMajorVersion, layer)) {
        NotifyStarting(SLoadingData);
        if (layer.Type != pbLayer)
            return false;
        if (AcceptsLayer(stream, layer)) {
            LoadLayer(stream);
            return true;
        }
        stream.SetPosition(layer.End());
    }
    return false;
}

void TPSPGraphic::LoadLayer(TStream& stream)
{
    const int64_t chunkStart = stream.Position();
    const uint32_t chunkLength = FMajorVersion >= 4 ? ReadPSP32(stream) : 0;
    ReadPSP16(stream);  // bitmap count
    const int channels = ReadPSP16(stream);
    // From version 4 on the counts sit in a chunk whose length again runs from its start, and the
    // channel blocks begin behind it. In version 3 they follow the counts directly.
    if (FMajorVersion >= 4)
        stream.SetPosition(chunkStart + chunkLength);

    TPlanes planes;
    // The count is only an upper limit: when the channel blocks end sooner, the planes filled so
    // far are still transferred.
    for (int c = 0; c < channels; ++c)
        if (!ReadChannel(stream, planes))
            break;
    NotifyEnding();
    NotifyStarting(STransfering);
    TransferRows(planes);
}

// One channel block into the plane of its type; answers false when the file
// holds no more channel blocks.
bool TPSPGraphic::ReadChannel(TStream& stream, TPlanes& planes)
{
    TPSPBlock block;
    if (!ReadPSPBlockHeader(stream, FMajorVersion, block) || block.Type != pbChannel)
        return false;
    if (FMajorVersion >= 4)
        ReadPSP32(stream);  // chunk length
    const uint32_t compressed = ReadPSP32(stream);
    const uint32_t uncompressed = ReadPSP32(stream);
    ReadPSP16(stream);  // bitmap type
    const uint16_t type = ReadPSP16(stream);
    const int64_t dataStart = stream.Position();
    if (Props.CompressionKind == ckNone && compressed > uncompressed)
        RaiseLoadError(SInvalidImageFormat, {FormatName});
    // Types above 3 have no plane and are stepped over. The buffer is limited to what the stream
    // still holds, so a false length cannot ask for more, and a channel cut short is decoded as
    // far as it goes.
    if (type < planes.Bytes.size()) {
        std::vector<uint8_t> packed(std::min<uint64_t>(compressed, std::max<int64_t>(stream.Remaining(), 0)));
        stream.ReadBuffer(packed.data(), packed.size());
        DecodeChannel(packed, uncompressed, type, planes);
    }
    // Computed from the stored length and not from the bytes consumed, so the next block header is
    // also found after a channel that was not read.
    stream.SetPosition(dataStart + compressed);
    return true;
}

void TPSPGraphic::DecodeChannel(const std::vector<uint8_t>& packed, uint32_t uncompressed, int type, TPlanes& planes)
{
    std::vector<uint8_t>& plane = PlaneOfType(planes, type);
    // Output is limited by both the announced size and the plane: for a plane of 100 bytes, 120
    // announced give 100 and 80 give 80.
    const size_t wanted = std::min<size_t>(uncompressed, plane.size());
    const auto packedSize = static_cast<int32_t>(std::min<size_t>(packed.size(), INT32_MAX));
    const uint8_t* source = packed.data();
    uint8_t* dest = plane.data();
    size_t& decoded = planes.Decoded[static_cast<size_t>(type)];
    planes.Present[static_cast<size_t>(type)] = true;
    switch (Props.CompressionKind) {
    case ckNone:
        decoded = std::min(wanted, packed.size());
        std::copy_n(packed.begin(), decoded, plane.begin());
        break;
    case ckRLE: {
        TPSPRLEDecoder decoder;
        std::vector<uint8_t> scratch;
        decoded = DecodeAndMeasure(decoder, source, packedSize, dest, wanted, static_cast<int32_t>(wanted), scratch);
        break;
    }
    case ckDeflate: {
        TLZ77Decoder decoder(Z_FINISH, false);
        decoder.BeginDecode();
        decoder.DecodeBlock(source, dest, packedSize, static_cast<int32_t>(wanted));
        decoder.EndDecode();
        // The decoder moves dest on as it writes, so its distance from the plane's start is the
        // number of bytes decoded.
        decoded = static_cast<size_t>(dest - plane.data());
        break;
    }
    default: {  // JPEG: gray images take the luminance, colour channels their component
        TJPEGPlaneDecoder decoder(type == 0 ? -1 : type - 1, static_cast<int>(FRowBytes));
        decoder.DecodeBlock(source, dest, packedSize, static_cast<int32_t>(wanted));
        decoded = wanted;
        break;
    }
    }
}

// Planes are made when a channel of their type arrives, so a header alone
// cannot make the reader hold four planes of a size the file never fills.
std::vector<uint8_t>& TPSPGraphic::PlaneOfType(TPlanes& planes, int type) const
{
    std::vector<uint8_t>& plane = planes.Bytes[static_cast<size_t>(type)];
    // A second channel of the same type finds the plane in place and is decoded over it.
    if (plane.empty()) {
        try {
            plane.assign(FRowBytes * static_cast<size_t>(Props.PixelHeight), 0xFF);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory(FormatMessage(
                SBitmapTooLarge, {std::to_string(Props.PixelWidth), std::to_string(Props.PixelHeight)}));
        }
    }
    return plane;
}

// The rows that every plane the image needs holds whole: red, green and blue
// (and alpha when there is one) of colour images, the single plane of others.
int TPSPGraphic::RowsHeld(const TPlanes& planes) const
{
    // The shortest plane decides: with rows of 10 bytes and 100, 95 and 100 bytes decoded, 9 rows
    // count. A colour plane that never arrived has 0 decoded bytes, so no row counts and
    // TransferRows does not index its empty vector.
    size_t held = SIZE_MAX;
    if (Props.ColorModel == clrRGB)
        for (size_t type = 1; type <= 3; ++type)
            held = std::min(held, planes.Decoded[type]);
    if (Props.ColorModel != clrRGB || planes.Present[0])
        held = std::min(held, planes.Decoded[0]);
    // FRowBytes is at least 1 here, because CheckLayout refuses widths below 1.
    return static_cast<int>(held / FRowBytes);
}

// Colour images with a channel of type 0 lay it over white as alpha.
void TPSPGraphic::TransferRows(const TPlanes& planes)
{
    const int rowsHeld = RowsHeld(planes);
    const bool alpha = Props.ColorModel == clrRGB && planes.Present[0];
    for (int y = 0; y < Props.PixelHeight; ++y) {
        const size_t offset = static_cast<size_t>(y) * FRowBytes;
        uint8_t* target = ScanLine(y);
        if (y >= rowsHeld) {
            WhitenPixels(y, 0);
        } else if (Props.ColorModel == clrRGB) {
            ColorMgr().ConvertScanline({planes.Bytes[1].data() + offset, planes.Bytes[2].data() + offset,
                                        planes.Bytes[3].data() + offset},
                                       target, static_cast<uint32_t>(Props.PixelWidth), 0xFF);
            if (alpha)
                LayBGROverWhite(target, Props.PixelWidth, planes.Bytes[0].data() + offset, 1);
        } else {
            ColorMgr().ConvertScanline({planes.Bytes[0].data() + offset}, target,
                                       static_cast<uint32_t>(Props.PixelWidth), 0xFF);
        }
        NotifyRowDone(y, Props.PixelHeight);
    }
    FDamaged = FDamaged || rowsHeld < Props.PixelHeight;
}

void TPSPGraphic::CheckHeader(TStream& stream)
{
    if (!ReadHeader(stream, 0))
        RaiseLoadError(SInvalidImageFormat, {FormatName});
    CheckLayout(stream);
}

void TPSPGraphic::LoadPixels(TStream& stream)
{
    // The header and the first block are read once more only to find where that block ends; their
    // values are already in Props and FMajorVersion.
    ReadPSPFileHeader(stream);
    TPSPBlock block;
    ReadPSPBlockHeader(stream, FMajorVersion, block);
    SetUpColours();
    NotifyEnding();
    FDamaged = false;
    bool layerLoaded = false;
    for (int64_t next = block.End();; next = block.End()) {
        // Each step seeks to the end given by the block's own header, so it does not matter how
        // far ReadPalette or LoadLayerBank read.
        stream.SetPosition(next);
        if (!ReadPSPBlockHeader(stream, FMajorVersion, block) || block.Mark != '~')
            break;
        if (block.Type == pbPalette)
            ReadPalette(stream);
        else if (block.Type == pbLayerBank && !layerLoaded)
            layerLoaded = LoadLayerBank(stream, block);
    }
    // Without an accepted layer no row was transferred at all, which gets the same warning as
    // missing rows.
    if (FDamaged || !layerLoaded)
        ShowWarning(SDamagedPSP);
}
