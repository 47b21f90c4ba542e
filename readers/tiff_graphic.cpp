/*
 * Turns one directory of a TIFF file into a bitmap, one strip or tile at a time. ReadHeader finds
 * the directory and DescribeImage translates its tags into Props; LoadPixels relies on both, so
 * ReadHeader has to succeed first. LoadPixels then refuses what cannot be decoded, sets up the
 * colour manager and the palette, and lets ReadBlocks fetch each block, undo the predictor and
 * convert its rows into the outlet. A block that comes up short does not stop the load: its
 * missing rows are recorded as damaged areas. The row and block buffers are members or locals used
 * again from block to block, so their contents last only until the next one.
 */
#include "readers/tiff_graphic.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "platform/conversion_notes.h"
#include "platform/streams.h"
#include "readers/tiff_blocks.h"
#include "readers/tiff_compression.h"
#include "imaging/damaged_areas.h"
#include "imaging/row_outlet.h"
#include "readers/tiff_samples.h"

ZV_DEFINE_GRAPHIC_CLASS(TTIFFGraphic, DOzeriduZoDezazov, &TTIFFGraphic::ProbeStream)

namespace {

constexpr const char* FormatName = "TIF/TIFF";
// Also the size of the fixed array in SetUpPalette, which is why a larger count has to be refused
// before the values are copied.
constexpr uint32_t ColorMapLimit = 768;  // three planes of 256 16-bit values
// No TIFF compression packs more than this many bytes of pixels into one
// byte of file: a header that claims more would only make the reader
// allocate a picture the file cannot fill.
constexpr uint64_t MaxCompressionRatio = 8192;
// The largest decoded tile: tiles are meant to be small.
constexpr uint64_t MaxTileBytes = uint64_t{64} << 20;

// The numbers are the ones the TIFF format assigns and are matched against the file's entries, so
// they cannot be renumbered.
enum TTag : uint16_t {
    tagImageWidth = 256,
    tagImageLength = 257,
    tagBitsPerSample = 258,
    tagCompression = 259,
    tagPhotometric = 262,
    tagFillOrder = 266,
    tagStripOffsets = 273,
    tagSamplesPerPixel = 277,
    tagRowsPerStrip = 278,
    tagStripByteCounts = 279,
    tagXResolution = 282,
    tagYResolution = 283,
    tagPlanarConfiguration = 284,
    tagT4Options = 292,
    tagResolutionUnit = 296,
    tagPredictor = 317,
    tagColorMap = 320,
    tagTileWidth = 322,
    tagTileLength = 323,
    tagTileOffsets = 324,
    tagTileByteCounts = 325,
    tagExtraSamples = 338,
    tagSampleFormat = 339,
    tagJPEGTables = 347,
    tagYCbCrCoefficients = 529,
    tagYCbCrSubSampling = 530,
    tagICCProfile = 34675,
};

// Lab whose a* and b* are stored biased by half their range, as ICC
// profiles store them, rather than signed.
constexpr uint32_t PhotometricICCLab = 9;

constexpr const char* SDamagedTIFF =
    "The TIF/TIFF file is damaged or cut short: the parts of the image it does not hold are left white.";

// Directories in the file's chain, for the note on pages not converted. A
// chain that comes back to a directory it passed ends the count.
size_t CountDirectories(const TTIFFFile& file, uint64_t first)
{
    // The insert in the loop condition both records an offset and stops at one already seen: a
    // chain 8, 200, 8 counts as 2, and a first offset of 0 counts as none.
    std::set<uint64_t> visited;
    for (uint64_t offset = first; offset != 0 && visited.insert(offset).second;)
        offset = TTIFFDirectory::NextOffset(file, offset);
    return visited.size();
}

[[noreturn]] void RaiseInvalidFormat()
{
    DOzeriduZoDezazov::RaiseLoadError(SInvalidImageFormat, {FormatName});
}

// The feature text is a subject with its verb, such as "The floating-point predictor is", because
// callers pass singular and plural subjects alike.
[[noreturn]] void RaiseUnsupported(const char* feature)
{
    DOzeriduZoDezazov::RaiseLoadError(SUnsupportedFeature, {feature, FormatName});
}

// What a photometric value says about the samples: their colour model, and for gray whether 0
// stands for white.
struct TPhotometric {
    TColorModel Model;
    bool MinIsWhite;
};

// RGB with four or more samples counts as RGBA whatever the extra samples mean; FAlpha decides
// separately whether the fourth is used as alpha. Five samples also give clrRGBA here, but
// ConvertibleLayout then refuses them. An unlisted value becomes clrUnknown, which
// ConvertibleLayout lets through so that the colour manager raises the error.
TPhotometric PhotometricOf(uint32_t value, uint8_t sampleCount)
{
    switch (value) {
    // Values 0 and 1 differ only in the flag, which reaches the gray palette in SetUpPalette.
    case 0: return {clrGray, true};
    case 1: return {clrGray, false};
    case 2: return {sampleCount >= 4 ? clrRGBA : clrRGB, false};
    case 3: return {clrIndexed, false};
    case 5: return {clrCMYK, false};
    case 6: return {clrYCbCr, false};
    case 8:
    case PhotometricICCLab: return {clrCIELab, false};
    default: return {clrUnknown, false};
    }
}

// SetUpColorManager uses clrGrayAlpha for palette pixels with an alpha sample, so its target is
// clrIndexed, and that makes SetUpPalette load the file's colour map. A source of clrBGR, from a
// JPEG already converted, falls to the default and stays as it is.
TColorModel TargetModelFor(TColorModel source)
{
    switch (source) {
    case clrIndexed:
    case clrGrayAlpha: return clrIndexed;
    case clrRGB: return clrBGR;
    case clrRGBA: return clrBGRA;
    case clrCMY:
    case clrCMYK:
    case clrCIELab:
    case clrYCbCr: return clrBGR;
    default: return source;
    }
}

// The bitmap holds 1, 4 or 8 bits of a gray or palette pixel: 2-bit samples
// are widened to the 4-bit format, 16-bit ones reduced to 8 bits.
uint8_t TargetBitsFor(uint8_t sourceBits)
{
    if (sourceBits == 16)
        return 8;
    return sourceBits == 2 ? 4 : sourceBits;
}

bool IsGrayLevelDepth(uint8_t bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

// Whether the colour manager can take the samples as the file describes
// them: it trusts the layout it is given, so anything else is refused here.
// GrayOverWhite is gray with an alpha sample that the reader lays over white
// first.
bool ConvertibleLayout(TColorModel source, uint8_t samples, uint8_t bits, bool grayOverWhite)
{
    switch (source) {
    // With GrayOverWhite the manager never sees the alpha sample: ConvertRow hands it a plain
    // 8-bit gray row, so the file's two samples are no obstacle.
    case clrGray: return grayOverWhite || (samples == 1 && IsGrayLevelDepth(bits));
    // A colour map has at most 256 entries, so indices wider than 8 bits are refused although gray
    // of 16 bits is taken.
    case clrIndexed: return samples == 1 && IsGrayLevelDepth(bits) && bits <= 8;
    case clrGrayAlpha: return samples == 2 && (bits == 8 || bits == 16);
    case clrRGB:
    case clrBGR:
    case clrCIELab:
    case clrYCbCr: return samples == 3 && (bits == 8 || bits == 16);
    case clrRGBA:
    case clrCMYK: return samples == 4 && (bits == 8 || bits == 16);
    case clrUnknown: return true;  // the colour manager refuses it with its own message
    default: return false;
    }
}

// Samples made 8-bit levels keep their meaning only where a level is a
// brightness or an amount of ink: not for palette indices, nor for the
// signed chroma of Lab and YCbCr.
bool TakesLevels(TColorModel source)
{
    return source == clrGray || source == clrRGB || source == clrRGBA || source == clrCMYK;
}

// Names samples in words for the message that refuses them.
std::string SampleFormatName(const TSampleFormat& format)
{
    // Indexed by the numeric value of the kind, so the order here has to follow that of
    // TSampleKind. A 32-bit float sample gives "32-bit floating-point samples are".
    const char* kinds[] = {"", " signed", " floating-point"};
    return std::to_string(format.Bits) + "-bit" + kinds[int(format.Kind)] + " samples are";
}

// Only the first extra sample decides. A first value of 0 gives None even though DescribeImage
// still sets HasAlphaChannel for it.
TAlphaKind AlphaKindOf(const std::vector<uint32_t>& extraSamples)
{
    if (extraSamples.empty())
        return TAlphaKind::None;
    switch (extraSamples[0]) {
    case 1: return TAlphaKind::Associated;
    case 2: return TAlphaKind::Unassociated;
    default: return TAlphaKind::None;
    }
}

}  // namespace

TTIFFGraphic::TTIFFGraphic() = default;
TTIFFGraphic::~TTIFFGraphic() = default;

// Leaves the stream where it was found. The first directory has to start inside the bytes that
// remain: with 100 bytes left, an offset of 99 passes and 100 does not.
bool TTIFFGraphic::ProbeStream(TStream& stream)
{
    const int64_t remaining = stream.Remaining();
    if (remaining <= 8)
        return false;
    const int64_t start = stream.Position();
    uint8_t header[TIFFHeaderBytes] = {};
    // A short file may give fewer than 16 bytes, so the parser gets the count really read and not
    // the size of the buffer.
    const size_t read = stream.Read(header, sizeof header);
    stream.SetPosition(start);
    const std::optional<TTIFFHeader> parsed = ParseTIFFHeader(header, read);
    return parsed && parsed->FirstDirOffset < uint64_t(remaining);
}

bool TTIFFGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    // Kept in a member because FDirectory goes on reading tag values through this object while
    // LoadPixels runs.
    FFile = std::make_unique<TTIFFFile>(stream, StreamOrigin);
    const std::vector<uint8_t> bytes = FFile->ReadAt(0, TIFFHeaderBytes);
    const std::optional<TTIFFHeader> header = ParseTIFFHeader(bytes.data(), bytes.size());
    if (!header)
        return false;
    // Has to come before a directory is read: the byte order and the classic or BigTIFF layout
    // decide how its entries are taken apart.
    FFile->SetLayout(*header);
    if (header->BigEndian)
        Props.Flags.Include(flBigEndian);
    Props.FormatVersion = header->Version;
    Props.FirstDirOffset = uint32_t(std::min<uint64_t>(header->FirstDirOffset, UINT32_MAX));

    // A chain that comes back to a directory it passed ends the walk.
    std::set<uint64_t> visited = {header->FirstDirOffset};
    uint64_t offset = header->FirstDirOffset;
    // Each step follows one link without reading the entries: index 0 stays at the first
    // directory, index 2 follows two links. A chain that ends too early or loops back means there
    // is no such image.
    for (; imageIndex > 0; --imageIndex) {
        offset = TTIFFDirectory::NextOffset(*FFile, offset);
        if (offset == 0 || !visited.insert(offset).second)
            return false;
    }
    FDirectory.Read(*FFile, offset);
    DescribeImage();
    return Props.PixelWidth > 0 && Props.PixelHeight > 0;
}

// Missing tags get their defaults here, so later code can use Props without asking again. The
// order matters: the strip rows need PixelHeight, and FSampleFormat needs SampleBits and the
// flBigEndian flag that ReadHeader has already set.
void TTIFFGraphic::DescribeImage()
{
    const TTIFFDirectory& d = FDirectory;
    // Capped so that the cast cannot turn negative: 3000000000 becomes 2147483647. A missing tag
    // gives 0, which ReadHeader then refuses.
    const auto dimension = [&](uint16_t tag) { return int32_t(std::min<uint32_t>(d.TagValue(tag, 0), INT32_MAX)); };
    Props.PixelWidth = dimension(tagImageWidth);
    Props.PixelHeight = dimension(tagImageLength);
    Props.StripRowCounts = d.TagArray(tagRowsPerStrip);
    // A missing tag and the largest 32-bit value both mean a single strip as tall as the image.
    if (Props.StripRowCounts.empty() || Props.StripRowCounts[0] == 0xFFFFFFFF)
        Props.StripRowCounts = {uint32_t(Props.PixelHeight)};
    Props.SampleCount = uint8_t(d.TagValue(tagSamplesPerPixel, 1));
    const std::vector<uint32_t> bits = d.TagArray(tagBitsPerSample);
    // The depth of the first sample stands for the whole pixel: 8, 8, 8 gives 8. Without the tag a
    // sample has 1 bit.
    Props.SampleBits = uint8_t(bits.empty() ? 1 : bits[0]);
    Props.TileCols = d.TagValue(tagTileWidth, 0);
    Props.TileRows = d.TagValue(tagTileLength, 0);
    if (Props.TileCols != 0 && Props.TileRows != 0)
        Props.Flags.Include(flTiled);
    const std::vector<uint32_t> extraSamples = d.TagArray(tagExtraSamples);
    // One unknown kind among the extra samples switches alpha off altogether. HasAlphaChannel
    // tells SetUpColorManager that a palette pixel has a second sample, while FAlpha says whether
    // and how pixels are laid over white; extra samples of {0} give true and None.
    Props.HasAlphaChannel =
        !extraSamples.empty() && std::all_of(extraSamples.begin(), extraSamples.end(), [](uint32_t v) { return v <= 2; });
    FAlpha = Props.HasAlphaChannel ? AlphaKindOf(extraSamples) : TAlphaKind::None;
    Props.PixelBits = uint8_t(Props.SampleBits * Props.SampleCount);
    Props.CompressionKind = CompressionKindOf(d.TagValue(tagCompression, 0));

    const TPhotometric photometric = PhotometricOf(d.TagValue(tagPhotometric, 0), Props.SampleCount);
    Props.ColorModel = photometric.Model;
    if (photometric.MinIsWhite)
        Props.Flags.Include(flMinIsWhite);
    if (Props.ColorModel == clrYCbCr) {
        Props.ChromaSubsampling = d.TagBytes(tagYCbCrSubSampling);
        // SetUpPalette reads the first two elements without checking, so at least two have to be
        // there.
        if (Props.ChromaSubsampling.size() < 2)
            Props.ChromaSubsampling = {2, 2};
    }
    Props.JpegColourMode = 0;
    Props.JpegTableMode = 3;
    Props.PlaneLayout = d.TagValue(tagPlanarConfiguration, 0);

    Props.XDensity = d.TagRational(tagXResolution, 0);
    Props.YDensity = d.TagRational(tagYResolution, 0);
    // Unit 3 is the centimetre, and the densities are kept per inch: 100 dots per centimetre
    // become 254. Without the tag the unit counts as 2, the inch.
    if (d.TagValue(tagResolutionUnit, 2) == 3) {
        Props.XDensity *= 2.54f;
        Props.YDensity *= 2.54f;
    }
    Props.PredictorKind = d.TagValue(tagPredictor, 0);
    if (d.TagValue(tagFillOrder, 1) == 2)
        Props.Flags.Include(flReversed);
    const std::vector<uint32_t> sampleFormat = d.TagArray(tagSampleFormat);
    FSampleFormat = {Props.SampleBits, SampleKindOf(sampleFormat.empty() ? 1 : sampleFormat[0]),
                     Props.Flags.Contains(flBigEndian)};
}

const char* TTIFFGraphic::LoadErrorName() const
{
    return FormatName;
}

bool TTIFFGraphic::SeparatePlanes() const
{
    // With a single sample per pixel, separate planes and interleaved samples are the same bytes,
    // so such an image is treated as interleaved.
    return Props.PlaneLayout == 2 && Props.SampleCount > 1;
}

// Gray with an alpha sample is laid over white before the colour manager
// sees it, which then converts plain gray. Samples the colour manager does
// not read (signed, floating point, 32 bits, and gray with alpha) are made
// 8-bit levels first.
void TTIFFGraphic::SetUpColorManager()
{
    TColorManager& manager = ColorMgr();
    manager.SourceFlags = Props.Flags.Contains(flBigEndian) ? TConvertFlags{cvSwapBytes} : TConvertFlags{};
    // libjpeg turns interleaved YCbCr into blue, green, red; other JPEG data
    // keeps its samples.
    const bool jpegConverts = Props.CompressionKind == ckJPEG && Props.ColorModel == clrYCbCr && !SeparatePlanes();
    TColorModel source = jpegConverts ? clrBGR : Props.ColorModel;
    // Such a pixel is two samples wide, which clrIndexed does not allow; the two-sample model
    // takes it, and its target is still clrIndexed.
    if (source == clrIndexed && Props.HasAlphaChannel)
        source = clrGrayAlpha;
    const bool grayOverWhite = source == clrGray && FAlpha != TAlphaKind::None && Props.SampleCount == 2;
    const bool to8Bits = grayOverWhite || FSampleFormat.Kind != TSampleKind::Unsigned || FSampleFormat.Bits > 16;
    // Two separate refusals: samples that cannot be made 8-bit levels at all are named in the
    // message, while samples such as 32-bit Lab are refused because a level would lose their
    // meaning.
    if (to8Bits && !ConvertsTo8Bits(FSampleFormat))
        RaiseUnsupported(SampleFormatName(FSampleFormat).c_str());
    if (to8Bits && !TakesLevels(source))
        RaiseLoadError(SInvalidColorFormat, {FormatName});
    // The depth the colour manager sees, not the file's: 32-bit gray counts as 8 here.
    // PlaneLineBytes keeps using Props.SampleBits, since decoded blocks still hold the file's
    // samples.
    const uint8_t bits = to8Bits ? 8 : Props.SampleBits;
    if (!ConvertibleLayout(source, Props.SampleCount, bits, grayOverWhite))
        RaiseLoadError(SInvalidColorFormat, {FormatName});
    // An empty F8BitRows or FGrayRow also tells ConvertRow to skip that stage. With conversion on,
    // there is one row for each separate plane, or a single row for interleaved samples, matching
    // the planes that Layout sets up.
    F8BitRows.assign(to8Bits ? (SeparatePlanes() ? Props.SampleCount : 1) : 0, {});
    FGrayRow.assign(grayOverWhite ? size_t(Props.PixelWidth) : 0, 0);
    manager.SetSourceSampleBits(bits);
    manager.SetTargetSampleBits(TargetBitsFor(bits));
    manager.SetSourceModel(source);
    manager.SetTargetModel(TargetModelFor(source));
    const uint8_t samples = grayOverWhite ? 1 : Props.SampleCount;
    manager.SetSourceSampleCount(samples);
    // CMYK is the case where the count changes: four inks become blue, green and red.
    manager.SetTargetSampleCount(source == clrCMYK ? 3 : samples);
    if (source == clrCIELab)
        manager.SourceFlags.Include(cvLabLightnessByte);
    // The tag is read again because PhotometricOf maps both kinds of Lab to clrCIELab, so the
    // colour model no longer tells them apart.
    if (source == clrCIELab && FDirectory.TagValue(tagPhotometric, 0) == PhotometricICCLab)
        manager.SourceFlags.Include(cvLabChromaBias);
    manager.SetSourceProfile(FDirectory.TagBytes(tagICCProfile));
    // LoadPixels works out the bitmap's size from this format, so it has to be set before that.
    SetPixelFormat(source == clrGrayAlpha ? pf8bit : manager.PixelFormatFor(1));
}

// Needs the models chosen by SetUpColorManager. YCbCr that the JPEG decoder has already turned
// into BGR skips the last branch, because the source model is then clrBGR.
void TTIFFGraphic::SetUpPalette()
{
    TColorManager& manager = ColorMgr();
    const TColorModel target = manager.TargetModel();
    if (target == clrIndexed) {
        uint64_t count = 0;
        FDirectory.TagValueAndCount(tagColorMap, count);
        if (count > ColorMapLimit)
            RaiseInvalidFormat();
        const std::vector<uint32_t> values = FDirectory.TagArray(tagColorMap);
        if (values.size() < 3)
            return;
        std::array<uint16_t, ColorMapLimit> colorMap{};
        std::copy(values.begin(), values.end(), colorMap.begin());
        // The map holds all reds, then all greens, then all blues. With 48 values there are 16
        // entries, and the planes start at 0, 16 and 32.
        const size_t entries = values.size() / 3;
        // The values are already in host order: the manager must not swap them.
        const TConvertFlags flags = manager.SourceFlags;
        manager.SourceFlags.Exclude(cvSwapBytes);
        SetPalette(manager.MakeColourPalette({colorMap.data(), colorMap.data() + entries, colorMap.data() + 2 * entries},
                                             6, uint32_t(entries), false));
        manager.SourceFlags = flags;
    } else if (target == clrGray || target == clrGrayAlpha) {
        SetPalette(manager.MakeGrayPalette(Props.Flags.Contains(flMinIsWhite)));
    } else if (manager.SourceModel() == clrYCbCr) {
        std::vector<float> luma = FDirectory.TagFloatArray(tagYCbCrCoefficients);
        // The usual luma weights of ITU-R BT.601, used when the file gives fewer than three.
        if (luma.size() < 3)
            luma = {0.299f, 0.587f, 0.114f};
        manager.SetYCbCrValues({luma[0], luma[1], luma[2]}, Props.ChromaSubsampling[0], Props.ChromaSubsampling[1]);
    }
}

namespace {

// Planes share one layout, so measuring one plane is enough. The result is at least 1, and strips
// of 64 rows give 64 even where the last one is shorter.
int TallestBlock(const TBlockLayout& layout)
{
    int rows = 1;
    for (uint32_t block = 0; block < layout.BlocksPerPlane(); ++block)
        rows = std::max(rows, layout.Area(block).Height());
    return rows;
}

}  // namespace

TBlockLayout TTIFFGraphic::Layout() const
{
    const uint32_t planes = SeparatePlanes() ? Props.SampleCount : 1;
    if (!Props.Flags.Contains(flTiled))
        return TBlockLayout::Strips(Props.PixelWidth, Props.PixelHeight, Props.StripRowCounts, planes);
    // Tile sides are multiples of 16; that also bounds the number of tiles.
    const uint64_t tileBits = uint64_t{Props.TileCols} * Props.TileRows * Props.SampleBits * Props.SampleCount;
    // The limit counts all samples of the tile, even when planes are separate. A tile of 4096 by
    // 4096 pixels with four 8-bit samples takes 67108864 bytes, exactly the limit, and passes.
    if (Props.TileCols % 16 != 0 || Props.TileRows % 16 != 0 || tileBits / 8 > MaxTileBytes)
        RaiseInvalidFormat();
    return TBlockLayout::Tiles(Props.PixelWidth, Props.PixelHeight, Props.TileCols, Props.TileRows, planes);
}

// Bytes of one decoded row in one plane, rounded up to whole bytes: 10 pixels of 1 bit take 2
// bytes. For 100 pixels of three 8-bit samples it is 300 interleaved and 100 for each separate
// plane. The width is the decoded one, so a tile's padding is included.
uint32_t TTIFFGraphic::PlaneLineBytes(const TBlockLayout& layout) const
{
    const uint64_t bitsPerPixel = uint64_t{Props.SampleBits} * (SeparatePlanes() ? 1 : Props.SampleCount);
    return uint32_t((bitsPerPixel * layout.DecodedWidth() + 7) / 8);
}

// The checks come first, so an image that cannot be decoded is refused before memory is set aside
// for it. FBlockProps has to be filled in before the decoder is made from it.
void TTIFFGraphic::LoadPixels(TStream&)
{
    RequireDecodable(Props.CompressionKind);
    RequireKnownPredictor();
    if (const size_t pages = CountDirectories(*FFile, Props.FirstDirOffset); pages > 1)
        NoteConversion(FormatMessage(SFirstFrameOnly, {std::to_string(pages)}));
    const bool tiled = Props.Flags.Contains(flTiled);
    FBlockOffsets = FDirectory.TagOffsets(tiled ? tagTileOffsets : tagStripOffsets);
    FBlockByteCounts = FDirectory.TagOffsets(tiled ? tagTileByteCounts : tagStripByteCounts);
    SetUpColorManager();
    const uint64_t bitmapBytes =
        uint64_t(Props.PixelWidth) * uint64_t(Props.PixelHeight) * uint64_t(BitsPerPixel(PixelFormat())) / 8;
    // Sets the file's size against the least it could need: 8192 by 8192 pixels of 24 bits make
    // 201326592 bytes, which calls for 24576 bytes of file. This has to stand before SetSize,
    // which works with the claimed dimensions.
    CheckImageFits(FFile->Size(), bitmapBytes / MaxCompressionRatio, Props.PixelWidth, Props.PixelHeight, FormatName);
    const TBlockLayout layout = Layout();
    TRowOutlet outlet(*this, RowSink);
    // Handed over, a band holds one strip or one row of tiles.
    outlet.SetSize(Props.PixelWidth, Props.PixelHeight, TallestBlock(layout));
    ProgressArea.Right = Props.PixelWidth;
    SetUpPalette();

    // From here on FBlockProps describes what a decoder meets in one block: for tiles the tile's
    // own size, for strips the full image height, with PrepareBlockProperties setting the rows of
    // the current strip.
    FBlockProps = Props;
    FBlockProps.PixelWidth = int32_t(layout.DecodedWidth());
    FBlockProps.PixelHeight = tiled ? int32_t(Props.TileRows) : Props.PixelHeight;
    // Normalised, because the tag may be missing and read as 0, or say 2 for an image of one
    // sample.
    FBlockProps.PlaneLayout = SeparatePlanes() ? 2 : 1;
    FBlockProps.LineBytes = PlaneLineBytes(layout);
    if (Props.CompressionKind == ckJPEG)
        FBlockProps.JpegTableData = FDirectory.TagBytes(tagJPEGTables);
    TBlockDecoding decoding =
        MakeBlockDecoding(FBlockProps, FDirectory.TagValue(tagT4Options, 0), int32_t(layout.DecodedWidth()));

    TDamagedAreas damage(SDamagedTIFF);
    // There is no decoder for uncompressed data, which DecodeBlock reads straight from the file.
    if (decoding.Decoder)
        decoding.Decoder->BeginDecode();
    NotifyEnding();
    NotifyStarting(STransfering);
    try {
        ReadBlocks(layout, decoding, damage, outlet);
    } catch (...) {
        if (decoding.Decoder)
            try {
                // The first error is the one to report, so a second one raised while closing the
                // decoder is swallowed.
                decoding.Decoder->EndDecode();
            } catch (...) {
            }
        throw;
    }
    // Kept outside the try block: if this call throws, the handler must not end the decoder a
    // second time.
    if (decoding.Decoder)
        decoding.Decoder->EndDecode();
    // Rows already handed over can no longer be changed here, and their damaged areas went along
    // with RowsDone, so only the warning is left.
    if (outlet.HandsRowsOver())
        damage.Warn();
    else
        damage.Report(*this);
}

// The horizontal predictor is undone on 8- and 16-bit samples; deeper ones,
// and the floating-point predictor, would come out as noise.
void TTIFFGraphic::RequireKnownPredictor() const
{
    // Predictor values 0 (no tag) and 1 mean none, and for uncompressed data the tag is ignored.
    // ConvertRows tests the compression in the same way, and the two have to agree.
    if (Props.CompressionKind == ckNone || Props.PredictorKind < 2)
        return;
    if (Props.PredictorKind == 3)
        RaiseUnsupported("The floating-point predictor is");
    if (Props.PredictorKind == 2 && Props.SampleBits > 16)
        RaiseUnsupported("The horizontal predictor of samples deeper than 16 bits is");
}

// Called before each block is decoded. A tile is a picture of its own that starts at row 0, while
// a strip starts at its row in the image.
void TTIFFGraphic::PrepareBlockProperties(const TBlockLayout& layout, uint32_t block)
{
    FBlockProps.RowCursor = layout.Tiled() ? 0 : uint32_t(layout.Area(block).Top);
    FBlockProps.StripRowCounts = {layout.NominalRows(block)};
}

void TTIFFGraphic::ReadBlocks(const TBlockLayout& layout, TBlockDecoding& decoding, TDamagedAreas& damage,
                              TRowOutlet& outlet)
{
    // How many entries of damage.Areas() have already gone to the outlet, so that each RowsDone
    // passes only the new ones.
    size_t areasHandedOver = 0;
    const uint32_t lineBytes = PlaneLineBytes(layout);
    std::vector<std::vector<uint8_t>> planes(layout.Planes());
    const std::unique_ptr<TBlockAhead> ahead = BlockAheadFor(layout, outlet, decoding, lineBytes);
    for (uint32_t block = 0; block < layout.BlocksPerPlane(); ++block) {
        PrepareBlockProperties(layout, block);
        const TRect& area = layout.Area(block);
        const uint32_t rows = layout.DecodedRows(block);
        // A pixel needs its sample from every plane, so the shortest plane decides: with 64, 64
        // and 40 good rows, 40 are shown.
        uint32_t goodRows = rows;
        for (uint32_t plane = 0; plane < layout.Planes(); ++plane) {
            // Only rows the data fills are shown; a decoder that does not say
            // how far it wrote leaves the rest as zeros.
            if (decoding.Decoder && !decoding.ReportsOutput)
                planes[plane].assign(size_t{rows} * lineBytes, 0);
            else
                planes[plane].resize(size_t{rows} * lineBytes);
            // The file lists all blocks of the first plane, then all of the second: with 10 blocks
            // per plane, block 3 of plane 2 is number 23.
            const uint32_t dataIndex = block + plane * layout.BlocksPerPlane();
            const TBlockData data = ObtainBlock(layout, dataIndex, decoding, planes[plane], lineBytes, ahead.get());
            goodRows = std::min(goodRows, data.Rows);
            if (data.Damaged)
                damage.MarkDamaged();
        }
        // A tile at the lower edge decodes to more rows than the image has there; the padding is
        // neither shown nor counted as damage.
        const uint32_t shownRows = std::min<uint32_t>(goodRows, uint32_t(area.Height()));
        ConvertRows(layout, block, planes, shownRows, outlet);
        // The part left unfilled: a strip covering rows 128 to 192 with 40 good rows adds 168 to
        // 192.
        damage.Add({area.Left, area.Top + int(shownRows), area.Right, area.Bottom});
        // Image rows are complete only once the rightmost tile of a row is converted, so progress
        // and the handover wait for it. Strips span the full width and pass each time.
        if (area.Right != Props.PixelWidth)
            continue;
        for (int y = area.Top; y < area.Bottom; ++y)
            NotifyRowDone(y + 1, Props.PixelHeight);
        outlet.RowsDone(area.Bottom, std::span(damage.Areas()).subspan(areasHandedOver));
        areasHandedOver = damage.Areas().size();
    }
}

std::unique_ptr<TBlockAhead> TTIFFGraphic::BlockAheadFor(const TBlockLayout& layout, const TRowOutlet& outlet,
                                                         const TBlockDecoding& decoding, uint32_t lineBytes) const
{
    // Looking ahead pays only where rows are handed over and a second block exists. The single
    // plane also matters to ObtainBlock, which takes the next data index to be the next block
    // wanted.
    if (DecodeHelpers == 0 || !outlet.HandsRowsOver() || Props.CompressionKind != ckDeflate || layout.Planes() != 1 ||
        layout.BlocksPerPlane() < 2 || lineBytes == 0)
        return nullptr;
    const bool reportsOutput = decoding.ReportsOutput;
    // The helper gets a decoder of its own, so it shares no decoding state with the caller. The
    // lambda copies its two values and calls a static method, so it holds no reference to this
    // object or to the caller's decoding.
    return std::make_unique<TBlockAhead>(
        MakeBlockDecoding(FBlockProps, 0, int32_t(layout.DecodedWidth())).Decoder,
        [reportsOutput, lineBytes](const std::vector<uint8_t>& packed, uint64_t declaredSize, TDecoder& decoder,
                                   std::vector<uint8_t>& output) {
            return UnpackBlock(packed, declaredSize, decoder, reportsOutput, output, lineBytes);
        });
}

// Blocks alternate between the two: block 0 is decoded here while the helper works on 1, then 1 is
// taken and 2 is decoded here while the helper works on 3.
TBlockData TTIFFGraphic::ObtainBlock(const TBlockLayout& layout, uint32_t dataIndex, TBlockDecoding& decoding,
                                     std::vector<uint8_t>& target, uint32_t lineBytes, TBlockAhead* ahead)
{
    if (ahead && ahead->Holds(dataIndex))
        return ahead->Take(target);
    const uint32_t next = dataIndex + 1;
    // ReadPackedBlock does not check its index against the offsets, so that is done here. The file
    // is read on the calling thread before Start; the helper only unpacks, from a buffer separate
    // from FPackedBlock.
    if (ahead && next < layout.BlocksPerPlane() && next < FBlockOffsets.size()) {
        const uint64_t declaredSize = ReadPackedBlock(next, decoding, ahead->Packed());
        ahead->Start(next, declaredSize, size_t{layout.DecodedRows(next)} * lineBytes);
    }
    return DecodeBlock(dataIndex, decoding, target, lineBytes);
}

TBlockData TTIFFGraphic::DecodeBlock(uint32_t dataIndex, TBlockDecoding& decoding, std::vector<uint8_t>& target,
                                     uint32_t lineBytes)
{
    // A block without an offset counts as damaged with no good rows. The second test also guards
    // the divisions by lineBytes further on.
    if (dataIndex >= FBlockOffsets.size() || lineBytes == 0)
        return {0, true};
    if (!decoding.Decoder) {
        // Uncompressed data goes straight into the target, and the target's size, not the byte
        // count tag, decides how much is read.
        const size_t read = FFile->ReadInto(FBlockOffsets[dataIndex], target.data(), target.size());
        if (decoding.ReverseBits)
            ReverseBitOrder(target.data(), read);
        // Only whole rows count: 1000 bytes with rows of 300 give 3 rows, and the block is marked
        // damaged if the target wanted more.
        return {uint32_t(read / lineBytes), read < target.size()};
    }
    const uint64_t declaredSize = ReadPackedBlock(dataIndex, decoding, FPackedBlock);
    return UnpackBlock(FPackedBlock, declaredSize, *decoding.Decoder, decoding.ReportsOutput, target, lineBytes);
}

uint64_t TTIFFGraphic::ReadPackedBlock(uint32_t dataIndex, const TBlockDecoding& decoding,
                                       std::vector<uint8_t>& packed) const
{
    const uint64_t declaredSize = dataIndex < FBlockByteCounts.size() ? FBlockByteCounts[dataIndex] : 0;
    FFile->ReadAt(FBlockOffsets[dataIndex], declaredSize, packed);
    if (decoding.ReverseBits)
        ReverseBitOrder(packed.data(), packed.size());
    // The declared size rather than the size read: where the file ends early packed is shorter,
    // and UnpackBlock recognises a cut block by that difference.
    return declaredSize;
}

TBlockData TTIFFGraphic::UnpackBlock(const std::vector<uint8_t>& packed, uint64_t declaredSize, TDecoder& decoder,
                                     bool reportsOutput, std::vector<uint8_t>& target, uint32_t lineBytes)
{
    const uint8_t* source = packed.data();
    uint8_t* dest = target.data();
    // The decoder moves dest forward as it writes, and the distance from the start of the target
    // is the output size used below.
    decoder.DecodeBlock(source, dest, int32_t(std::min<size_t>(packed.size(), INT32_MAX)),
                        int32_t(std::min<size_t>(target.size(), INT32_MAX)));
    const bool cut = packed.size() < declaredSize;
    // Without a reported size, the rows all count as filled; ReadBlocks has zeroed the buffer for
    // such decoders, and only a cut input marks damage.
    if (!reportsOutput)
        return {uint32_t(target.size() / lineBytes), cut};
    const size_t written = size_t(dest - target.data());
    // With a target of 6400 bytes and rows of 100, 4050 bytes written give 40 good rows and a
    // damaged block.
    return {uint32_t(written / lineBytes), cut || written < target.size()};
}

void TTIFFGraphic::ConvertRows(const TBlockLayout& layout, uint32_t block, std::vector<std::vector<uint8_t>>& planes,
                               uint32_t rows, TRowOutlet& outlet)
{
    const TRect& area = layout.Area(block);
    const uint32_t lineBytes = PlaneLineBytes(layout);
    const bool predictor = Props.CompressionKind != ckNone && Props.PredictorKind == 2;
    const uint32_t samplesPerPlanePixel = SeparatePlanes() ? 1 : Props.SampleCount;
    std::vector<const void*> rowStarts(planes.size());
    for (uint32_t row = 0; row < rows; ++row) {
        for (size_t plane = 0; plane < planes.size(); ++plane) {
            uint8_t* start = planes[plane].data() + size_t{row} * lineBytes;
            // Undone in place and once per row, before any conversion, because each sample is
            // stored as the difference from the same sample of the pixel before: 10, 2, 3 becomes
            // 10, 12, 15. The samples are still in the file's byte order, which 16-bit sums have
            // to respect.
            if (predictor)
                UndoHorizontalPredictor(start, layout.DecodedWidth(), samplesPerPlanePixel, Props.SampleBits,
                                        Props.Flags.Contains(flBigEndian));
            rowStarts[plane] = start;
        }
        ConvertRow(rowStarts, outlet.Row(area.Top + int(row)), area.Left, uint32_t(area.Width()));
    }
}

void TTIFFGraphic::ConvertRow(const std::vector<const void*>& planes, uint8_t* row, int left, uint32_t count)
{
    // Tiles start at multiples of 16 pixels, so the offset is a whole number of bytes even at 1
    // bit per pixel: 16 pixels are 2 bytes. At 24 bits, a left edge of 256 gives 768.
    uint8_t* target = row + size_t(left) * size_t(BitsPerPixel(PixelFormat())) / 8;
    const std::vector<const void*>& rows = F8BitRows.empty() ? planes : RowsIn8Bits(planes, count);
    if (!FGrayRow.empty()) {
        const bool separate = rows.size() > 1;
        const auto* gray = static_cast<const uint8_t*>(rows[0]);
        // The samples are 8-bit levels by now. Interleaved, alpha follows its gray and both
        // advance by 2; in separate planes each advances by 1.
        const auto* alpha = separate ? static_cast<const uint8_t*>(rows[1]) : gray + 1;
        LayGrayOverWhite(gray, alpha, separate ? 1 : 2, count, FAlpha, FGrayRow.data());
        ColorMgr().ConvertScanline(TSourcePlanes{FGrayRow.data()}, target, count, 0xFF);
        return;
    }
    ColorMgr().ConvertScanline(TSourcePlanes(rows.data(), rows.size()), target, count, 0xFF);
    // Done on the converted pixels, in place, since only there do colour and alpha lie together as
    // BGRA whatever the file's layout was.
    if (PixelFormat() == pf32bit)
        LayBGRAOverWhite(target, count, FAlpha);
}

// The answer refers to member buffers that the next row overwrites, so it has to be used before
// the next call. For 100 pixels of four interleaved samples one row takes 400 levels; separate
// planes take 100 each.
const std::vector<const void*>& TTIFFGraphic::RowsIn8Bits(const std::vector<const void*>& planes, uint32_t count)
{
    const size_t samples = size_t{count} * (planes.size() > 1 ? 1 : Props.SampleCount);
    F8BitRowStarts.resize(planes.size());
    for (size_t plane = 0; plane < planes.size(); ++plane) {
        F8BitRows[plane].resize(samples);
        SamplesTo8Bits(static_cast<const uint8_t*>(planes[plane]), samples, FSampleFormat, F8BitRows[plane].data());
        F8BitRowStarts[plane] = F8BitRows[plane].data();
    }
    return F8BitRowStarts;
}
