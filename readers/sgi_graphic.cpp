/*
 * Recognises SGI images and loads them, gray or colour, packed or verbatim. ReadHeader fills
 * Props, and LoadPixels takes all its sizes from there, so it must run second. LoadPixels reads
 * the scan tables of packed files and prepares the bitmap, then TransferRows brings each row
 * through ReadChannelRows into one plane per channel and on to the outlet. FDecoder is also the
 * switch between packed and verbatim reading: while it is null, rows are found by their place
 * alone. The tables, the decoder and the buffers are emptied when LoadPixels ends.
 */
#include "readers/sgi_graphic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>

#include "codecs/run_length_decoders.h"
#include "platform/conversion_notes.h"
#include "platform/alpha_blend.h"
#include "platform/endian_bytes.h"
#include "imaging/bounded_read.h"
#include "platform/streams.h"
#include "readers/alpha_over_white.h"
#include "readers/decoded_extent.h"
#include "imaging/damaged_areas.h"
#include "imaging/row_outlet.h"

ZV_DEFINE_GRAPHIC_CLASS(TSGIGraphic, DOzeriduZoDezazov, &TSGIGraphic::ProbeStream)

namespace {

constexpr const char* FormatName = "sgi, bw or rgb(a)";
constexpr const char* ShortName = "SGI";
constexpr const char* SDamagedSGI =
    "The SGI file is damaged or cut short: the parts of the image it does not hold are left white.";
constexpr uint16_t Magic = 474;
constexpr size_t HeaderSize = 512;
// Run-length rows pack at most 127 values into two values' room.
constexpr uint64_t BestPackingRatio = 63;

// Holds the fields as stored, before any judgement of their values.
struct TSGIHeader {
    uint16_t Magic = 0;
    uint8_t Storage = 0;
    uint8_t ValueBytes = 0;
    uint16_t Dimension = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t Channels = 0;
};

// Takes a partial header too: ProbeStream passes 6 bytes, which reach just to the end of
// Dimension, and the fields after it come out 0.
TSGIHeader ParseHeader(const uint8_t* bytes, size_t size)
{
    const TEndianBytes fields(bytes, size, true);
    TSGIHeader header;
    header.Magic = fields.Read16(0).value_or(0);
    header.Storage = fields.Read8(2).value_or(0);
    header.ValueBytes = fields.Read8(3).value_or(0);
    header.Dimension = fields.Read16(4).value_or(0);
    header.Width = fields.Read16(6).value_or(0);
    header.Height = fields.Read16(8).value_or(0);
    header.Channels = fields.Read16(10).value_or(0);
    return header;
}

std::array<uint8_t, HeaderSize> ReadHeaderBytes(TStream& stream)
{
    std::array<uint8_t, HeaderSize> bytes{};
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// A 16-bit value keeps its high byte, the first one stored.
uint8_t Level(const uint8_t* values, int i, int valueBytes)
{
    return values[static_cast<size_t>(i) * valueBytes];
}

}  // namespace

// Constructor and destructor are defined here because the class header only forward-declares
// TDecoder, and destroying a unique_ptr needs the complete type.
TSGIGraphic::TSGIGraphic() = default;
TSGIGraphic::~TSGIGraphic() = default;

bool TSGIGraphic::ProbeStream(TStream& stream)
{
    uint8_t bytes[6] = {};
    // The size of the full header is asked for, though the test needs only its first six bytes.
    const bool enough = PeekBytes(stream, static_cast<int64_t>(HeaderSize), bytes, sizeof bytes);
    const TSGIHeader header = ParseHeader(bytes, sizeof bytes);
    return enough && header.Magic == Magic && (header.ValueBytes == 1 || header.ValueBytes == 2) &&
           header.Dimension >= 1 && header.Dimension <= 3;
}

bool TSGIGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    const std::array<uint8_t, HeaderSize> bytes = ReadHeaderBytes(stream);
    const TSGIHeader header = ParseHeader(bytes.data(), bytes.size());
    if (header.Magic != Magic)
        return false;
    Props.Flags = {flBigEndian};
    Props.SampleBits = static_cast<uint8_t>(header.ValueBytes * 8);
    Props.PixelWidth = header.Width;
    Props.PixelHeight = header.Height;
    Props.SampleCount = static_cast<uint8_t>(header.Channels);
    // Three channels are RGB and four RGBA. Other counts are taken as gray and marked clrIndexed,
    // because the gray level will serve as palette index; StoreGrayRow uses a second channel as
    // alpha.
    Props.ColorModel = Props.SampleCount == 3 ? clrRGB : Props.SampleCount == 4 ? clrRGBA : clrIndexed;
    Props.PixelBits = static_cast<uint8_t>(Props.SampleBits * Props.SampleCount);
    Props.CompressionKind = header.Storage == 1 ? ckRLE : ckNone;
    return true;
}

// The tables hold one entry per row of every channel; entries the file does
// not hold stay 0 and give empty rows.
void TSGIGraphic::ReadScanTables(TStream& stream)
{
    // All the starts come first, then all the lengths, so the two reads must keep this order.
    const size_t entries = static_cast<size_t>(Props.PixelHeight) * Props.SampleCount;
    FScanStarts.assign(entries, 0);
    FScanLengths.assign(entries, 0);
    stream.Read(FScanStarts.data(), entries * sizeof(uint32_t));
    stream.Read(FScanLengths.data(), entries * sizeof(uint32_t));
    // The stored entries are big-endian. Swapping leaves a 0 entry 0, so the mark of a missing row
    // survives.
    if constexpr (std::endian::native == std::endian::little) {
        SwapBytes32Array(FScanStarts.data(), entries);
        SwapBytes32Array(FScanLengths.data(), entries);
    }
}

void TSGIGraphic::PrepareBitmap(TRowOutlet& outlet)
{
    // Target samples have 8 bits whatever the file stores, and colour rows change from red first
    // to blue first, the order of the bitmap.
    TColorManager& colours = ColorMgr();
    colours.SetSourceSampleBits(Props.SampleBits);
    colours.SetTargetSampleBits(8);
    colours.SetSourceSampleCount(Props.SampleCount);
    colours.SetTargetSampleCount(Props.SampleCount);
    colours.SetSourceModel(Props.ColorModel);
    colours.SetTargetModel(Props.ColorModel == clrRGB    ? clrBGR
                           : Props.ColorModel == clrRGBA ? clrBGRA
                                                         : clrIndexed);
    // Gray rows, with or without alpha, become one gray level per pixel.
    SetPixelFormat(Props.ColorModel == clrIndexed ? pf8bit : colours.PixelFormatFor(1));
    if (Props.ColorModel == clrIndexed)
        SetPalette(colours.MakeGrayPalette(false));
    outlet.SetSize(Props.PixelWidth, Props.PixelHeight);
}

int TSGIGraphic::ReadRunLengthRow(int channel, int row, uint8_t* target, int valueBytes)
{
    // Entries run channel by channel: in an image 100 rows high, row 5 of channel 1 is entry 105.
    const size_t entry = static_cast<size_t>(channel) * Props.PixelHeight + row;
    // Table offsets count from the start of the image, which need not be the start of the stream.
    // The sum is taken in 64 bits because an entry alone can come close to 4 GB.
    const int64_t offset = int64_t{StreamOrigin} + FScanStarts[entry];
    const size_t rowBytes = static_cast<size_t>(Props.PixelWidth) * valueBytes;
    // Every packet gives at least one value for at most two values' room, and
    // decoding stops at a full row: a length beyond that, which a damaged
    // table may give up to the whole file, is never read.
    FPacked.resize(std::min<uint64_t>({FScanLengths[entry], uint64_t{2} * rowBytes,
                                       static_cast<uint64_t>(std::max<int64_t>(SourceStream->Size() - offset, 0))}));
    // A start beyond the end of the file has left FPacked empty by now, so such a row asks for no
    // bytes. For an 8-bit row of 100 pixels, at most 200 bytes are read.
    const size_t packedBytes = ReadAtMost(*SourceStream, offset, FPacked.data(), FPacked.size());
    const uint8_t* source = FPacked.data();
    const size_t written = DecodeAndMeasure(*FDecoder, source, static_cast<int32_t>(packedBytes), target, rowBytes,
                                            static_cast<int32_t>(rowBytes), FScratch);
    // The division drops a half-received 16-bit value: 101 bytes written give 50 pixels.
    return static_cast<int>(written / valueBytes);
}

// Without tables the place follows from the order of storage: all rows of channel 0, then all of
// channel 1. In an 8-bit image of 100 x 50, row 2 of channel 1 starts at 512 + (50 + 2) * 100 =
// 5712.
int TSGIGraphic::ReadVerbatimRow(int channel, int row, uint8_t* target, int valueBytes)
{
    const size_t rowBytes = static_cast<size_t>(Props.PixelWidth) * valueBytes;
    const int64_t offset = int64_t{StreamOrigin} + HeaderSize +
                           (int64_t{channel} * Props.PixelHeight + row) * static_cast<int64_t>(rowBytes);
    return static_cast<int>(ReadAtMost(*SourceStream, offset, target, rowBytes) / valueBytes);
}

// A pixel counts only when each requested channel has it, so the answer is the shortest count:
// 100, 60 and 100 give 60. Null entries are skipped and do not lower it.
int TSGIGraphic::ReadChannelRows(int row, uint8_t* const (&channels)[4], int valueBytes)
{
    int pixels = Props.PixelWidth;
    for (int c = 0; c < 4; ++c) {
        if (channels[c] == nullptr)
            continue;
        const int read = FDecoder ? ReadRunLengthRow(c, row, channels[c], valueBytes)
                                  : ReadVerbatimRow(c, row, channels[c], valueBytes);
        pixels = std::min(pixels, read);
    }
    return pixels;
}

// Alpha is laid over white.
int TSGIGraphic::StoreColourRow(int n, int valueBytes, std::vector<uint8_t>& planes, uint8_t* target)
{
    const int width = Props.PixelWidth;
    const size_t planeBytes = static_cast<size_t>(width) * valueBytes;
    const bool alpha = Props.SampleCount == 4;
    // The planes lie end to end: at 100 pixels of 16 bits they start at bytes 0, 200, 400 and,
    // with alpha, 600. The fourth pointer stays null without alpha, so ReadChannelRows does not
    // look for that channel.
    uint8_t* const channels[4] = {planes.data(), planes.data() + planeBytes, planes.data() + 2 * planeBytes,
                                  alpha ? planes.data() + 3 * planeBytes : nullptr};
    const int pixels = ReadChannelRows(n, channels, valueBytes);
    const void* const sources[4] = {channels[0], channels[1], channels[2], channels[3]};
    // The full width is converted even when fewer pixels arrived; the count returned tells the
    // caller where the missing part begins.
    ColorMgr().ConvertScanline(TSourcePlanes(sources, Props.SampleCount), target, width, 0xFF);
    // This has to follow the conversion, since it works on finished BGRA pixels.
    if (alpha)
        LayBGRAOverWhite(target, width);
    return pixels;
}

// The gray level is the palette index; a second channel is alpha.
int TSGIGraphic::StoreGrayRow(int n, int valueBytes, std::vector<uint8_t>& planes, uint8_t* target)
{
    const int width = Props.PixelWidth;
    const bool alpha = Props.SampleCount == 2;
    uint8_t* const channels[4] = {planes.data(), alpha ? planes.data() + static_cast<size_t>(width) * valueBytes
                                                       : nullptr,
                                  nullptr, nullptr};
    const int pixels = ReadChannelRows(n, channels, valueBytes);
    // Starts at full coverage, so a row without alpha notes 255.
    uint8_t lowest = 255;
    for (int i = 0; i < width; ++i) {
        const uint8_t level = Level(channels[0], i, valueBytes);
        const uint8_t coverage = alpha ? Level(channels[1], i, valueBytes) : uint8_t{255};
        lowest = std::min(lowest, coverage);
        // Level 100 stays 100 at coverage 255 and becomes 255, white, at coverage 0.
        target[i] = Blend(level, 255, coverage);
    }
    NoteCoverage(lowest);
    return pixels;
}

// Whole, the rows are stored in the file's order, bottom up. Handed over,
// they go top to bottom: the file's rows are read from its last one back,
// one row of every channel at a time, each where its scan table entry or
// its place says.
void TSGIGraphic::TransferRows(TDamagedAreas& damage, TRowOutlet& outlet)
{
    const int valueBytes = Props.SampleBits / 8;
    const int height = Props.PixelHeight;
    const bool topDown = outlet.HandsRowsOver();
    // One buffer serves all rows: an RGB image of 100 pixels with 16-bit values takes 600 bytes.
    std::vector<uint8_t> planes(static_cast<size_t>(Props.PixelWidth) * valueBytes * Props.SampleCount);
    for (int i = 0; i < height; ++i) {
        // n is the stored row, counted from the bottom, and row the bitmap row, counted from the
        // top. With a height of 10, the first pass has n = 9 and row = 0 when rows are handed
        // over, but n = 0 and row = 9 when the image is kept whole.
        const int n = topDown ? height - 1 - i : i;
        const int row = height - 1 - n;
        // The tail of a short row keeps what the planes held; white, it
        // cannot make the transparency note depend on which row came first.
        if (topDown)
            std::fill(planes.begin(), planes.end(), uint8_t{0xFF});
        uint8_t* target = outlet.Row(row);
        const int pixels = Props.ColorModel == clrIndexed ? StoreGrayRow(n, valueBytes, planes, target)
                                                          : StoreColourRow(n, valueBytes, planes, target);
        // For a complete row pixels equals the width, and the rectangle is empty.
        const TRect missing{pixels, row, Props.PixelWidth, row + 1};
        damage.Add(missing);
        if (topDown)
            outlet.RowsDone(row + 1, std::span(&missing, 1));
        NotifyRowDone(i, height);
    }
}

const char* TSGIGraphic::LoadErrorName() const
{
    return FormatName;
}

void TSGIGraphic::LoadPixels(TStream& stream)
{
    // The destructor runs on every way out, exceptions included. A decoder left behind would make
    // ReadChannelRows treat the next verbatim image as packed.
    struct TCleanUp {
        TSGIGraphic& Self;
        ~TCleanUp()
        {
            Self.FDecoder.reset();
            Self.FScanStarts = {};
            Self.FScanLengths = {};
            Self.FPacked = {};
            Self.FScratch = {};
        }
    } cleanUp{*this};

    // The values are already in Props; this read only moves the stream to the scan tables, which
    // ReadScanTables takes from the current position.
    ReadHeaderBytes(stream);
    ColorMgr().SourceFlags = {cvSwapBytes};
    // No header makes the reader allocate more than the file could fill even
    // with its rows packed as densely as the format packs.
    const uint64_t rows = uint64_t{static_cast<uint32_t>(Props.PixelHeight)} * Props.SampleCount;
    // A row of a channel has two entries of 4 bytes, its start and its length.
    const uint64_t tables = Props.CompressionKind == ckRLE ? 8 * rows : 0;
    const uint64_t values = rows * static_cast<uint32_t>(Props.PixelWidth) * (Props.SampleBits / 8);
    // A packed 8-bit RGB image of 1000 x 1000 has 3000 rows and needs at least 512 + 24000 +
    // 3000000 / 63 = 72131 bytes. The sums are made in 64 bits so that large headers cannot wrap
    // around to a small need.
    CheckImageFits(static_cast<uint64_t>(std::max<int64_t>(stream.Size() - StreamOrigin, 0)),
                   HeaderSize + tables + values / BestPackingRatio, Props.PixelWidth, Props.PixelHeight, ShortName);
    if (Props.CompressionKind == ckRLE) {
        ReadScanTables(stream);
        // ReadChannelRows chooses run-length reading by this pointer, so the tables have to be
        // filled before any row is asked for.
        FDecoder = std::make_unique<TSGIRLEDecoder>(Props.SampleBits);
    }
    TRowOutlet outlet(*this, RowSink);
    PrepareBitmap(outlet);
    NotifyEnding();
    NotifyStarting(STransfering);
    TDamagedAreas damage(SDamagedSGI);
    TransferRows(damage, outlet);
    // Rows handed over took their missing parts along in RowsDone, so only the warning remains;
    // for a whole bitmap the collected areas go to Report.
    if (outlet.HandsRowsOver())
        damage.Warn();
    else
        damage.Report(*this);
}
