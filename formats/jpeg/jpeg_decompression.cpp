#include "formats/jpeg/jpeg_decompression.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/jpeg/jpeg_stream_source.h"
#include "platform/bitmap.h"
#include "platform/messages.h"
#include "codecs/jpeg_errors.h"
#include "imaging/bitmap_orientation.h"
#include "imaging/exif_orientation.h"
#include "imaging/row_sink.h"
#include "imaging/srgb_conversion.h"
#include "platform/warning.h"

namespace {

constexpr const char* SJPEGRowsLost = "The JPEG file is cut short or damaged (%s): the rows it does not hold are left white.";
constexpr const char* SJPEGScansLost =
    "The JPEG file is cut short or damaged (%s): the picture shows as much detail as its data holds.";

// Owns libjpeg's decompression object from creation to destruction.
class TJPEGDecompressor {
public:
    TJPEGDecompressor()
    {
        FInfo.err = InstallErrorManager(FErrors, TLostDataWarnings::Noted, TJPEGErrorText::LibraryMessage);
        RunCodecStep(FErrors, [this] { jpeg_create_decompress(&FInfo); });
        // Progressive images keep all coefficients in memory; without a
        // backing store the codec fails instead of going beyond this.
        FInfo.mem->max_memory_to_use = static_cast<long>(MaxBitmapBytes);
    }
    ~TJPEGDecompressor() { jpeg_destroy_decompress(&FInfo); }
    TJPEGDecompressor(const TJPEGDecompressor&) = delete;
    TJPEGDecompressor& operator=(const TJPEGDecompressor&) = delete;

    jpeg_decompress_struct& Info() { return FInfo; }
    const TJPEGErrorManager& Errors() const { return FErrors; }

    template <class TStep>
    void Run(TStep step)
    {
        RunCodecStep(FErrors, step);
    }

private:
    TJPEGErrorManager FErrors{};
    jpeg_decompress_struct FInfo{};
};

bool IsFourComponentInk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

void CheckBitmapSize(JDIMENSION width, JDIMENSION height)
{
    const size_t rowSize = RowSizeFor(pf24bit, static_cast<int>(width));
    if (height > 0 && rowSize > MaxBitmapBytes / height)
        throw EOutOfMemory(FormatMessage(SBitmapTooLarge, {std::to_string(width), std::to_string(height)}));
}

constexpr int ExifMarker = JPEG_APP0 + 1;
constexpr int ICCMarker = JPEG_APP0 + 2;

// The profile the APP2 segments carry in chunks, joined by the codec; none
// when there is none or its chunks do not fit together.
std::vector<uint8_t> EmbeddedProfile(jpeg_decompress_struct& info)
{
    JOCTET* joined = nullptr;
    unsigned int length = 0;
    if (!jpeg_read_icc_profile(&info, &joined, &length))
        return {};
    std::vector<uint8_t> profile(joined, joined + length);
    std::free(joined);
    return profile;
}

// From the first EXIF block that names one; the codec kept the APP1
// segments while it read the header.
TOrientation OrientationOf(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next)
        if (marker->marker == ExifMarker)
            if (const auto orientation = ExifOrientation(marker->data, marker->data_length))
                return *orientation;
    return TOrientation::AsStored;
}

// Ink over white. Adobe's files store every value inverted (0 is full ink),
// which libjpeg hands over as it is.
void ConvertCMYKRow(const uint8_t* cmyk, int width, bool inverted, uint8_t* bgr)
{
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const auto clear = [inverted](uint8_t ink) { return inverted ? ink : 255 - ink; };
        const int k = clear(cmyk[3]);
        bgr[0] = static_cast<uint8_t>((clear(cmyk[2]) * k + 127) / 255);
        bgr[1] = static_cast<uint8_t>((clear(cmyk[1]) * k + 127) / 255);
        bgr[2] = static_cast<uint8_t>((clear(cmyk[0]) * k + 127) / 255);
    }
}

// A file cut short or damaged in its image data: the codec goes on with
// made-up data, so the rows from the band where the data ran out are painted
// white. Data lost before the first row (a progressive file, whose scans are
// all read before any row comes out) leaves every row as far as its scans go.
class TLostRows {
public:
    explicit TLostRows(const TJPEGDecompressor& decompressor)
        : FErrors(decompressor.Errors()), FLostBeforeRows(FErrors.LostData)
    {
    }

    // After row Y came out.
    void RowRead(const jpeg_decompress_struct& info, int y)
    {
        if (FFirstLost >= 0 || FLostBeforeRows || !FErrors.LostData)
            return;
        const int band = info.max_v_samp_factor * info.min_DCT_scaled_size;
        FFirstLost = y / band * band;
    }

    // Rows from here on are painted white, so decoding them is wasted.
    bool RowsLost() const { return FFirstLost >= 0; }

    // The first row painted white: the picture's height when none is.
    int FirstLostRow(int height) const { return FFirstLost >= 0 ? FFirstLost : height; }

    void Report(TBitmap& target) const
    {
        for (int y = FirstLostRow(target.Height()); y < target.Height(); ++y)
            target.WhitenPixels(y, 0);
        Warn();
    }

    void Warn() const
    {
        if (FErrors.LostData)
            ShowWarning(FormatMessage(FFirstLost >= 0 ? SJPEGRowsLost : SJPEGScansLost, {FErrors.LostDataMessage}));
    }

private:
    const TJPEGErrorManager& FErrors;
    const bool FLostBeforeRows;
    int FFirstLost = -1;
};

// Reads the rows of a started decompression as blue, green, red: ink goes
// through the file's profile where it has one, else through the plain
// inversion.
class TInkRows {
public:
    TInkRows(const jpeg_decompress_struct& info, bool ink, std::span<const uint8_t> profile)
        : FInk(ink), FInverted(info.saw_Adobe_marker), FWidth(static_cast<int>(info.output_width)),
          FInkRow(ink ? static_cast<size_t>(FWidth) * 4 : 0),
          FInkProfile(ink ? TransformToSRGB(profile, FInverted ? TIccSamples::CMYK8Inverted : TIccSamples::CMYK8,
                                            TIccPixels::BGR8)
                          : std::nullopt)
    {
    }

    void Read(TJPEGDecompressor& decompressor, uint8_t* bgr)
    {
        JSAMPROW rows[1] = {FInk ? FInkRow.data() : bgr};
        decompressor.Run([&] { jpeg_read_scanlines(&decompressor.Info(), rows, 1); });
        if (FInkProfile)
            FInkProfile->Apply(FInkRow.data(), bgr, static_cast<size_t>(FWidth));
        else if (FInk)
            ConvertCMYKRow(FInkRow.data(), FWidth, FInverted, bgr);
    }

private:
    bool FInk;
    bool FInverted;
    int FWidth;
    std::vector<JSAMPLE> FInkRow;
    std::optional<TIccTransform> FInkProfile;
};

// Reads every row of a started decompression into target, up to the band
// where the data ran out. Ink goes through the file's profile where it has
// one, else through the plain inversion; colour pixels through the profile
// afterwards.
void ReadPixels(TJPEGDecompressor& decompressor, bool ink, std::span<const uint8_t> profile, TBitmap& target)
{
    jpeg_decompress_struct& info = decompressor.Info();
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    target.ReleaseImage();
    target.SetPixelFormat(pf24bit);
    target.SetSize(width, height);
    TInkRows inkRows(info, ink, profile);
    TLostRows lost(decompressor);
    for (int y = 0; y < height; ++y) {
        inkRows.Read(decompressor, target.ScanLine(y));
        lost.RowRead(info, y);
        if (lost.RowsLost())
            break;
    }
    if (!ink)
        ConvertBitmapToSRGB(target, profile);
    lost.Report(target);
    // Only the end marker can be missing now, which costs no pixel; after
    // lost rows the decompression is simply dropped.
    if (!lost.RowsLost())
        decompressor.Run([&] { jpeg_finish_decompress(&info); });
}

// Asks the caller for the size it reduces to, and lets the codec scale by
// the denominator that allows.
void ChooseScaling(jpeg_decompress_struct& info, bool swapsSides, const TReducedSizeFor& reducedSizeFor)
{
    TImageSize upright{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    if (swapsSides)
        std::swap(upright.Width, upright.Height);
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(JPEGScaleDenominator(upright, reducedSizeFor(upright)));
}

// What the header says of the picture, with the codec's output set: blue,
// green, red (or ink, converted row by row) at the scaling the caller's
// reduction allows.
struct TJPEGLayout {
    std::vector<uint8_t> Profile;
    TOrientation Orientation;
    bool Ink;
};

TJPEGLayout ReadHeader(TJPEGDecompressor& decompressor, const TReducedSizeFor& reducedSizeFor)
{
    jpeg_decompress_struct& info = decompressor.Info();
    decompressor.Run([&] {
        jpeg_save_markers(&info, ExifMarker, 0xFFFF);
        jpeg_save_markers(&info, ICCMarker, 0xFFFF);
        jpeg_read_header(&info, TRUE);
    });
    TJPEGLayout layout{EmbeddedProfile(info), OrientationOf(info), IsFourComponentInk(info.jpeg_color_space)};
    info.out_color_space = layout.Ink ? JCS_CMYK : JCS_EXT_BGR;
    if (reducedSizeFor)
        ChooseScaling(info, SwapsSides(layout.Orientation), reducedSizeFor);
    return layout;
}

// Hands the rows of a started decompression to the sink. One band of rows is
// held back: where the data runs out, the whole band goes over white, as it
// does in a bitmap.
void HandRowsOver(TJPEGDecompressor& decompressor, const TJPEGLayout& layout, TRowSink& sink)
{
    jpeg_decompress_struct& info = decompressor.Info();
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const int band = info.max_v_samp_factor * info.min_DCT_scaled_size;
    sink.StartRows({width, height});
    TInkRows inkRows(info, layout.Ink, layout.Profile);
    TLostRows lost(decompressor);
    TSRGBRowConverter colours(layout.Ink ? std::span<const uint8_t>{} : std::span<const uint8_t>(layout.Profile), false);
    std::vector<uint8_t> held(static_cast<size_t>(band) * rowBytes);
    int heldFrom = 0;
    const auto handOver = [&](int end) {
        for (int y = heldFrom; y < end; ++y)
            sink.TakeRow(&held[static_cast<size_t>(y - heldFrom) * rowBytes]);
    };
    for (int y = 0; y < height; ++y) {
        if (y - heldFrom == band) {
            handOver(y);
            heldFrom = y;
        }
        uint8_t* row = &held[static_cast<size_t>(y - heldFrom) * rowBytes];
        inkRows.Read(decompressor, row);
        lost.RowRead(info, y);
        if (lost.RowsLost())
            break;
        colours.Apply(row, static_cast<size_t>(width));
    }
    const int firstLost = lost.FirstLostRow(height);
    handOver(firstLost);
    const std::vector<uint8_t> white(rowBytes, 255);
    for (int y = firstLost; y < height; ++y)
        sink.TakeRow(white.data());
    lost.Warn();
    if (!lost.RowsLost())
        decompressor.Run([&] { jpeg_finish_decompress(&info); });
}

}  // namespace

int JPEGScaleDenominator(TImageSize full, TImageSize reduced)
{
    // Both sides of the scaled picture at least one and a half times the
    // reduced ones.
    const auto roomy = [](int scaled, int reduced) { return 2 * scaled >= 3 * reduced; };
    int denominator = 1;
    while (denominator < 8 && roomy(full.Width / (2 * denominator), reduced.Width) &&
           roomy(full.Height / (2 * denominator), reduced.Height))
        denominator *= 2;
    return denominator;
}

void DecompressJPEG(const uint8_t* data, size_t size, TBitmap& target, const TReducedSizeFor& reducedSizeFor)
{
    TJPEGDecompressor decompressor;
    jpeg_decompress_struct& info = decompressor.Info();
    // An empty buffer is refused by the codec's error exit.
    decompressor.Run([&] { jpeg_mem_src(&info, data, static_cast<unsigned long>(size)); });
    const TJPEGLayout layout = ReadHeader(decompressor, reducedSizeFor);
    CheckBitmapSize(info.image_width, info.image_height);
    if (SwapsSides(layout.Orientation))
        CheckBitmapSize(info.image_height, info.image_width);
    decompressor.Run([&] { jpeg_start_decompress(&info); });
    if (layout.Orientation == TOrientation::AsStored) {
        ReadPixels(decompressor, layout.Ink, layout.Profile, target);
        return;
    }
    TBitmap stored;
    ReadPixels(decompressor, layout.Ink, layout.Profile, stored);
    OrientBitmap(stored, layout.Orientation, target);
}

bool DecompressJPEGRows(TStream& stream, TRowSink& sink, const TReducedSizeFor& reducedSizeFor)
{
    TJPEGDecompressor decompressor;
    TJPEGStreamSource source;
    InstallStreamSource(decompressor.Info(), source, stream);
    const TJPEGLayout layout = ReadHeader(decompressor, reducedSizeFor);
    if (layout.Orientation != TOrientation::AsStored)
        return false;
    decompressor.Run([&] { jpeg_start_decompress(&decompressor.Info()); });
    HandRowsOver(decompressor, layout, sink);
    return true;
}
