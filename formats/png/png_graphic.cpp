/*
 * Loads a PNG file into the reader's bitmap. ReadHeader fills only the properties; LoadPixels
 * walks the chunks, gathers what precedes the image data in a TChunkState and decodes at the first
 * IDAT. Rows pass through the colour manager, are then laid over white or have their coverage
 * noted, and end in a TRowOutlet, which may hand them to a sink. Damage in the chunks raises load
 * errors, while image data that ends early gives a partly white picture and a warning.
 */
#include "formats/png/png_graphic.h"

#include <limits>
#include <optional>
#include <vector>

#include "formats/png/png_embedded_profile.h"
#include "formats/png/png_image_data_inflating.h"
#include "imaging/row_outlet.h"
#include "imaging/srgb_conversion.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "formats/png/png_colour_setup.h"
#include "formats/png/png_white_backdrop.h"

ZV_DEFINE_GRAPHIC_CLASS(TPNGGraphic, DOzeriduZoDezazov, &TPNGGraphic::ProbeStream)

namespace {

constexpr const char* FormatName = "PNG";
constexpr const char* SImageDataEndsEarly =
    "The image data of the PNG file ends early; the rows it does not reach are white.";
constexpr const char* SNoEndChunk = "The PNG file ends without its end chunk.";
// Deflate packs at most 1032 bytes into one: a file cannot hold more image
// data than that, which bounds what a header makes the reader allocate.
constexpr uint64_t kMaxDeflateRatio = 1032;


struct TFaultMessage {
    TPngFault Fault;
    const char* Message;
};

constexpr TFaultMessage kFaultMessages[] = {
    {TPngFault::NotPng, SInvalidImageFormat},     {TPngFault::ColourFormat, SInvalidColorFormat},
    {TPngFault::ChunkLength, SInvalidImageFormat}, {TPngFault::Crc, SCRCError},
    {TPngFault::Palette, SInvalidPalette},         {TPngFault::Transparency, SInvalidPalette},
    {TPngFault::Compression, SCompressionError},   {TPngFault::Filter, SCompressionError},
    {TPngFault::ExtraData, SExtraCompressedData},
};

// The decoding path names its faults for icons; a PNG file says them in the
// readers' words.
[[noreturn]] void RaiseLoadErrorFor(const EPngFault& fault)
{
    // These two kinds take other arguments than the format name, so they are handled ahead of the
    // table.
    if (fault.Kind() == TPngFault::CriticalChunk)
        DOzeriduZoDezazov::RaiseLoadError(SUnknownCriticalChunk);
    if (fault.Kind() == TPngFault::UnsupportedCompression)
        DOzeriduZoDezazov::RaiseLoadError(SUnsupportedFeature, {SCompressionScheme, FormatName});
    for (const TFaultMessage& entry : kFaultMessages)
        if (entry.Fault == fault.Kind())
            DOzeriduZoDezazov::RaiseLoadError(entry.Message, {FormatName});
    // A kind without a table entry leaves as the fault itself.
    throw fault;
}

// Bytes of inflated data the image needs, filter bytes included; saturates
// instead of overflowing.
uint64_t ImageDataSize(const TPngHeader& header)
{
    uint64_t total = 0;
    for (const TPngPass& pass : PngPasses(header.Interlaced)) {
        const int width = PassWidth(pass, header.Width);
        const auto rows = static_cast<uint64_t>(PassHeight(pass, header.Height));
        // Small interlaced images have empty passes, which hold no filter bytes either. Skipping
        // them also keeps rows from being a zero divisor below.
        if (width == 0 || rows == 0)
            continue;
        // One filter byte precedes each row: 100 by 10 pixels of 8-bit RGB need (300 + 1) * 10 =
        // 3010 bytes.
        const uint64_t row = PngRowBytes(header, width) + 1;
        if (row > (std::numeric_limits<uint64_t>::max() - total) / rows)
            return std::numeric_limits<uint64_t>::max();
        total += row * rows;
    }
    return total;
}

}  // namespace

// What the chunks before the image data say. Later chunks may still change it, but nothing reads
// it for the picture any more.
struct TPNGGraphic::TChunkState {
    TPngHeader Header;
    TPngColours Colours;
    TColor Background = clWhite;
    // A colour space given by iCCP or sRGB outranks the gamma of gAMA.
    std::optional<float> Gamma;
    bool ColourSpaceGiven = false;
    std::vector<uint8_t> Profile;
};

bool TPNGGraphic::ProbeStream(TStream& stream)
{
    const int64_t start = stream.Position();
    uint8_t signature[PngSignatureSize] = {};
    // Requires at least one byte beyond the signature. The position is restored whatever the
    // outcome, so that probing leaves the stream where it was.
    const bool enough = stream.Remaining() > 8 && stream.Read(signature, sizeof(signature)) == sizeof(signature);
    stream.SetPosition(start);
    return enough && HasPngSignature(signature);
}

void TPNGGraphic::FillProps(const TPngHeader& header)
{
    // Indexed by the PNG colour type number; 1 and 5 are not colour types, so their places hold
    // clrUnknown.
    static constexpr TColorModel kModels[] = {clrGray, clrUnknown, clrRGB, clrIndexed, clrGrayAlpha, clrUnknown,
                                              clrRGBA};
    const uint8_t type = static_cast<uint8_t>(header.ColourType);
    Props.PixelWidth = header.Width;
    Props.PixelHeight = header.Height;
    Props.Flags.Include(flBigEndian);
    Props.SampleBits = static_cast<uint8_t>(header.BitDepth);
    Props.CompressionKind = ckDeflate;
    Props.ColorModel = kModels[type];
    Props.SampleCount = static_cast<uint8_t>(header.Channels());
    Props.PixelBits = static_cast<uint8_t>(header.BitsPerPixel());
    Props.PngFilterMode = header.FilterMethod;
    Props.IsInterlaced = header.Interlaced;
    Props.HasAlphaChannel = header.ColourType == TPngColourType::GrayAlpha || header.ColourType == TPngColourType::RGBA;
}

bool TPNGGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    SourceStream = &stream;
    try {
        TPngChunkReader chunks(stream);
        FillProps(ReadPngHeaderChunk(chunks));
        // gAMA comes before the image data, and decoding takes no later one;
        // walking on would read the header of every image data chunk, of
        // which a large picture has a hundred thousand.
        while (chunks.NextHeader() && !chunks.Is("IDAT")) {
            if (chunks.Is("gAMA")) {
                // A gAMA chunk of the wrong length counts as 1.0 here, whereas ReadAncillaryChunk
                // leaves the gamma unset.
                Props.GammaValue = PngGamma(chunks.ReadData()).value_or(1.0f);
                return true;
            }
            chunks.SkipData();
            if (chunks.Is("IEND"))
                return true;
        }
        return true;
    } catch (const EPngFault& fault) {
        // A stream that is no PNG is answered with false; other faults become load errors.
        if (fault.Kind() == TPngFault::NotPng)
            return false;
        RaiseLoadErrorFor(fault);
    }
}

const char* TPNGGraphic::LoadErrorName() const
{
    return FormatName;
}

void TPNGGraphic::LoadPixels(TStream& stream)
{
    try {
        ReadChunks(stream);
    } catch (const EPngFault& fault) {
        RaiseLoadErrorFor(fault);
    }
}

void TPNGGraphic::ReadChunks(TStream& stream)
{
    TPngChunkReader chunks(stream);
    TChunkState state{ReadPngHeaderChunk(chunks), {}, clWhite};
    // PNG stores 16-bit samples with the high byte first. Clearing the target flags drops a gamma
    // flag left by an earlier load; SetUpColourSpace sets it again if needed.
    ColorMgr().SourceFlags = TConvertFlags{cvSwapBytes};
    ColorMgr().TargetFlags = TConvertFlags{};
    std::optional<TImageOutcome> image;
    bool more = chunks.NextHeader();
    while (more && !chunks.Is("IEND")) {
        // Only the first run of IDAT chunks is decoded. One that turns up after another chunk
        // falls through to ReadAncillaryChunk and is refused there as an unexpected critical
        // chunk.
        if (chunks.Is("IDAT") && !image) {
            NotifyEnding();
            SetUpColourSpace(state);
            image = LoadImage(stream, chunks, true, state);
            // LoadImage has already moved on to the next chunk header, so calling NextHeader here
            // would pass over that chunk.
            more = image->ChunkFollows;
            continue;
        }
        ReadAncillaryChunk(chunks, state);
        more = chunks.NextHeader();
    }
    // Without image data the bitmap is still set up, and LoadImage treats its rows as never
    // reached.
    if (!image)
        LoadImage(stream, chunks, false, state);
    else if (!more && image->Complete)
        ShowWarning(SNoEndChunk);
}

void TPNGGraphic::SetUpColourSpace(const TChunkState& state)
{
    // Runs before LoadImage, since the palette and the rows are made through this manager. The
    // gamma applies only if neither sRGB nor iCCP was seen, in whichever order the chunks came.
    if (state.Gamma && !state.ColourSpaceGiven) {
        ColorMgr().SetGammaValues(*state.Gamma, 2.2f);
        ColorMgr().TargetFlags.Include(cvGamma);
        Props.Flags.Include(flUseGamma);
    }
    ColorMgr().SetSourceProfile(state.Profile);
}

void TPNGGraphic::ReadAncillaryChunk(TPngChunkReader& chunks, TChunkState& state)
{
    if (chunks.Is("PLTE")) {
        ReadPngPalette(state.Header, chunks.ReadData(), state.Colours);
    } else if (chunks.Is("gAMA")) {
        state.Gamma = PngGamma(chunks.ReadData());
    } else if (chunks.Is("sRGB")) {
        chunks.SkipData();
        state.ColourSpaceGiven = true;
    } else if (chunks.Is("iCCP")) {
        // Set before inflating, so even a damaged profile keeps gAMA from being applied.
        state.ColourSpaceGiven = true;
        try {
            state.Profile = InflatePngProfile(chunks.ReadData());
        } catch (const EColourProfileError& error) {
            WarnProfileIgnored(error);
        }
    } else if (chunks.Is("bKGD")) {
        state.Background = PngBackgroundColour(state.Header, chunks.ReadData()).value_or(clWhite);
    } else if (chunks.Is("tRNS")) {
        ReadPngTransparency(state.Header, chunks.ReadData(), state.Colours);
    } else if (chunks.Critical()) {
        RaisePngFault(TPngFault::CriticalChunk, "unexpected chunk " + chunks.TypeName());
    } else {
        chunks.SkipData();
    }
}

// The order matters: the colour manager is configured before it makes a palette, and the size
// check precedes SetSize, so that a short file with huge dimensions is caught first. For 1000
// remaining bytes the check is given 1032000 as the most they can inflate to.
void TPNGGraphic::PrepareBitmap(TStream& stream, const TChunkState& state, TRowOutlet& outlet)
{
    const TPngHeader& header = state.Header;
    const TPixelFormat format = ConfigurePngColourManager(ColorMgr(), header);
    CheckImageFits(static_cast<uint64_t>(stream.Remaining()) * kMaxDeflateRatio, ImageDataSize(header), header.Width,
                   header.Height, FormatName);
    SetPixelFormat(format);
    if (KeepsAlpha(header))
        SetAlphaFormat(afDefined);
    // If coverage is kept, the entries keep their plain colours, as their alpha goes into the
    // coverage; laying them over white too would apply it twice.
    if (IsIndexed(format))
        SetPalette(MakePngPalette(ColorMgr(), header, state.Colours, !KeepsCoverage(state)));
    outlet.SetSize(header.Width, header.Height);
    FillBackground(state.Background);
}

// Sets up the bitmap, decodes the rows if there are any, whitens what is missing and adds the kept
// coverage last.
TPNGGraphic::TImageOutcome TPNGGraphic::LoadImage(TStream& stream, TPngChunkReader& chunks, bool atImageData, const TChunkState& state)
{
    NotifyStarting(STransfering);
    const TPngHeader& header = state.Header;
    TRowOutlet outlet(*this, HandsRowsOver(header) ? RowSink : nullptr);
    PrepareBitmap(stream, state, outlet);
    // Built after PrepareBitmap, which sets the target bits that it is given.
    const TPngWhiteBackdrop backdrop(header, state.Colours, ColorMgr().TargetBits());
    const size_t lastPass = PngPasses(header.Interlaced).size() - 1;
    // Coverage the bitmap has no place for yet; what is never decoded is covered.
    std::vector<uint8_t> coverage(KeepsCoverage(state) ? size_t(header.Width) * size_t(header.Height) : 0, 255);
    TPngRowsRead read{false, 0, 0};
    bool more = false;
    if (atImageData) {
        TPngImageData data(chunks);
        const bool inflateAhead = outlet.HandsRowsOver() && DecodeHelpers > 0;
        read = ReadPngRows(header, data, [&](const TPngRow& row) {
            uint8_t* target = outlet.Row(row.Y);
            ColorMgr().ConvertScanline({row.Samples}, target, static_cast<uint32_t>(header.Width), row.Pass.Mask);
            // Transparency has three ways to go: into the coverage, over white, or, for RGBA with
            // kept alpha, nowhere, as the pixels already hold it.
            if (!coverage.empty())
                backdrop.CoverRow(row, coverage.data() + size_t(row.Y) * size_t(header.Width));
            else if (!HasAlpha())
                backdrop.LayRow(row, target);
            // Compares addresses, so row.Pass has to refer to an element of the PngPasses table
            // and not to a copy. Progress is reported in the last pass only, as earlier passes
            // visit the picture too.
            if (&row.Pass == &PngPasses(header.Interlaced)[lastPass])
                NotifyRowDone(row.Y, header.Height);
            // Comes after conversion and backdrop, because the outlet may hand the finished row
            // over.
            outlet.RowDone();
        }, inflateAhead);
        more = data.SkipRest();
    }
    if (!read.Complete) {
        // Rows already handed over are beyond reach, so the outlet supplies the white rest;
        // otherwise the bitmap is mended in place.
        if (outlet.HandsRowsOver())
            outlet.HandOverWhiteRest();
        else
            WhitenRowsNeverReached(read);
        ShowWarning(SImageDataEndsEarly);
    }
    // Waits until the rows are written, as they were converted for the earlier pixel format. Rows
    // never decoded keep coverage 255 and so become opaque white.
    if (!coverage.empty())
        TakeCoverage(coverage);
    return {read.Complete, more};
}

// The other kinds of transparency (tRNS, gray with alpha), kept when asked
// to: the pixels become 32 bits with the coverage as their alpha.
bool TPNGGraphic::KeepsCoverage(const TChunkState& state) const
{
    const TPngColourType type = state.Header.ColourType;
    // RGBA is left out because KeepsAlpha covers it.
    return KeepAlpha && type != TPngColourType::RGBA &&
           (type == TPngColourType::GrayAlpha || state.Colours.HasKey || !state.Colours.PaletteAlpha.empty());
}

void TPNGGraphic::TakeCoverage(const std::vector<uint8_t>& coverage)
{
    SetPixelFormat(pf32bit);
    SetAlphaFormat(afDefined);
    const size_t width = static_cast<size_t>(Width());
    for (int y = 0; y < Height(); ++y) {
        uint8_t* pixel = ScanLine(y);
        const uint8_t* covered = coverage.data() + size_t(y) * width;
        for (size_t x = 0; x < width; ++x)
            pixel[4 * x + 3] = covered[x];
    }
}

bool TPNGGraphic::HandsRowsOver(const TPngHeader& header) const
{
    // KeepAlpha rules this out even for a file without transparency.
    return RowSink != nullptr && !header.Interlaced && !KeepAlpha;
}

// Colour with alpha keeps it in the bitmap's own pixels when asked to.
bool TPNGGraphic::KeepsAlpha(const TPngHeader& header) const
{
    return KeepAlpha && header.ColourType == TPngColourType::RGBA;
}

void TPNGGraphic::FillBackground(TColor colour)
{
    if (colour == clWhite)
        return;  // a new bitmap is white
    const std::vector<TBGRA> row(static_cast<size_t>(Width()), TBGRA{BlueOf(colour), GreenOf(colour), RedOf(colour), 255});
    for (int y = 0; y < Height(); ++y)
        WriteRowBGRA(y, row.data());
}

void TPNGGraphic::WhitenRowsNeverReached(const TPngRowsRead& read)
{
    // A palette may lack white.
    if (IsIndexed(PixelFormat()))
        SetPixelFormat(pf24bit);
    const std::vector<TBGRA> white(static_cast<size_t>(Width()), TBGRA{255, 255, 255, 255});
    for (int y = 0; y < Height(); ++y)
        if (!read.RowTouched(Props.IsInterlaced, y, Width()))
            WriteRowBGRA(y, white.data());
}
