#include "readers/webp_graphic.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "imaging/bitmap_orientation.h"
#include "imaging/exif_orientation.h"
#include "imaging/srgb_conversion.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "readers/alpha_over_white.h"

ZV_DEFINE_GRAPHIC_CLASS(TWebPGraphic, DOzeriduZoDezazov, &TWebPGraphic::ProbeStream)

// The first frame's chunks (of a still picture, its only frame), as much of
// them as the file holds, where the frame lies on the canvas, how the
// file's EXIF block says the canvas is turned, and the colour profile the
// file carries (empty without one).
struct TWebPFrame {
    const uint8_t* Data;
    size_t Size;
    int CanvasWidth, CanvasHeight;
    int Left, Top, Width, Height;
    bool Alpha;
    TOrientation Orientation;
    std::span<const uint8_t> Profile;
};

namespace {

constexpr const char* SWebPRefused = "Cannot load image. The WebP file is %s.";
constexpr const char* SWebPEndsEarly = "The WebP file is damaged or cut short; the rows it does not reach are white.";
// Enough of the file for the library to tell its size and features.
constexpr size_t FeatureBytes = 64;
constexpr size_t SignatureBytes = 12;
// The decoder gets the data in steps of this size, so that rows are
// reported as they come.
constexpr size_t DecodingStep = 64 * 1024;

// The library's reasons in words.
const char* ReasonFor(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "too large for the memory there is";
    case VP8_STATUS_INVALID_PARAM: return "not one this program can decode";
    case VP8_STATUS_BITSTREAM_ERROR: return "damaged";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "using a feature this program cannot decode";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "cut short";
    default: return "not readable";
    }
}

struct TWebPDeleter {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};
template <class T>
using TWebPPointer = std::unique_ptr<T, TWebPDeleter>;

// Also of files that break off: their last frame is then incomplete.
TWebPPointer<WebPDemuxer> Demux(const uint8_t* file, size_t size)
{
    const WebPData data{file, size};
    return TWebPPointer<WebPDemuxer>(WebPDemuxPartial(&data, nullptr));
}

// The orientation the file's EXIF chunk gives, as stored when it has none.
TOrientation OrientationOf(const WebPDemuxer& demuxer)
{
    WebPChunkIterator chunk{};
    if (!WebPDemuxGetChunk(&demuxer, "EXIF", 1, &chunk))
        return TOrientation::AsStored;
    const auto orientation = ExifBlockOrientation(chunk.chunk.bytes, chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
    return orientation.value_or(TOrientation::AsStored);
}

// The ICC profile chunk, where it lies wholly within the file.
std::span<const uint8_t> ProfileOf(const WebPDemuxer& demuxer, const uint8_t* file, size_t size)
{
    WebPChunkIterator chunk{};
    if (!WebPDemuxGetChunk(&demuxer, "ICCP", 1, &chunk))
        return {};
    const auto offset = reinterpret_cast<uintptr_t>(chunk.chunk.bytes) - reinterpret_cast<uintptr_t>(file);
    std::span<const uint8_t> profile;
    if (offset <= size && chunk.chunk.size <= size - offset)
        profile = {file + offset, chunk.chunk.size};
    WebPDemuxReleaseChunkIterator(&chunk);
    return profile;
}

}  // namespace

bool TWebPGraphic::ProbeStream(TStream& stream)
{
    std::array<uint8_t, SignatureBytes> bytes{};
    return PeekBytes(stream, SignatureBytes, bytes.data(), bytes.size()) && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

bool TWebPGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    std::vector<uint8_t> head(static_cast<size_t>(std::min<int64_t>(stream.Remaining(), FeatureBytes)));
    stream.ReadBuffer(head.data(), head.size());
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(head.data(), head.size(), &features) != VP8_STATUS_OK)
        return false;
    // An EXIF block may turn the picture: its visible size is known only
    // from the whole file.
    constexpr size_t ExtendedFlags = 20;
    constexpr uint8_t ExifFlag = 0x08;
    const bool mayTurn = head.size() > ExtendedFlags && std::memcmp(head.data() + 12, "VP8X", 4) == 0 &&
                         (head[ExtendedFlags] & ExifFlag) != 0;
    Props.PixelWidth = mayTurn ? 0 : features.width;
    Props.PixelHeight = mayTurn ? 0 : features.height;
    Props.ColorModel = features.has_alpha ? clrRGBA : clrRGB;
    Props.SampleBits = 8;
    Props.SampleCount = features.has_alpha ? 4 : 3;
    Props.PixelBits = 8 * Props.SampleCount;
    return true;
}

void TWebPGraphic::LoadPixels(TStream& stream)
{
    std::vector<uint8_t> file(static_cast<size_t>(std::max<int64_t>(stream.Remaining(), 0)));
    stream.ReadBuffer(file.data(), file.size());
    // Of an animation, the first frame, as for GIF files.
    const TWebPFrame frame = FirstFrame(file.data(), file.size());
    Props.PixelWidth = frame.CanvasWidth;
    Props.PixelHeight = frame.CanvasHeight;
    ProgressArea = {0, 0, frame.CanvasWidth, 1};
    // White: what the frame does not cover is transparent.
    SetPixelFormat(KeepAlpha && frame.Alpha ? pf32bit : pf24bit);
    SetAlphaFormat(KeepAlpha && frame.Alpha ? afDefined : afIgnored);
    SetSize(frame.CanvasWidth, frame.CanvasHeight);
    DecodeFrame(frame);
    OrientBitmapInPlace(*this, frame.Orientation);
}

// Found and checked before the bitmap is made, so that a file that only
// claims a large canvas costs nothing.
TWebPFrame TWebPGraphic::FirstFrame(const uint8_t* file, size_t size) const
{
    WebPBitstreamFeatures features{};
    if (const VP8StatusCode status = WebPGetFeatures(file, size, &features); status != VP8_STATUS_OK)
        RaiseLoadError(SWebPRefused, {ReasonFor(status)});
    const auto demuxer = Demux(file, size);
    WebPIterator iterator{};
    if (!demuxer || !WebPDemuxGetFrame(demuxer.get(), 1, &iterator))
        RaiseLoadError(SWebPRefused, {"damaged or cut short"});
    // The chunks point into the file, which outlives the demuxer.
    TWebPFrame frame{iterator.fragment.bytes,
                     iterator.fragment.size,
                     static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH)),
                     static_cast<int>(WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT)),
                     iterator.x_offset,
                     iterator.y_offset,
                     iterator.width,
                     iterator.height,
                     false,
                     OrientationOf(*demuxer),
                     ProfileOf(*demuxer, file, size)};
    WebPDemuxReleaseIterator(&iterator);
    WebPBitstreamFeatures frameFeatures{};
    if (const VP8StatusCode status = WebPGetFeatures(frame.Data, frame.Size, &frameFeatures); status != VP8_STATUS_OK)
        RaiseLoadError(SWebPRefused, {ReasonFor(status)});
    if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0 ||
        frame.Width > frame.CanvasWidth - frame.Left || frame.Height > frame.CanvasHeight - frame.Top ||
        frameFeatures.width != frame.Width || frameFeatures.height != frame.Height)
        RaiseLoadError(SWebPRefused, {"damaged"});
    frame.Alpha = frameFeatures.has_alpha;
    return frame;
}

// Opaque pictures are decoded straight into the bitmap's rows (stored from
// the bottom, hence flipped); transparent ones into a buffer of their own,
// then laid over white. Rows come as the data is handed over in steps.
void TWebPGraphic::DecodeFrame(const TWebPFrame& frame)
{
    WebPDecoderConfig config;
    WebPInitDecoderConfig(&config);
    std::vector<uint8_t> transparentPixels;
    WebPRGBABuffer& output = config.output.u.RGBA;
    config.output.is_external_memory = 1;
    if (frame.Alpha) {
        transparentPixels.resize(static_cast<size_t>(frame.Width) * 4 * static_cast<size_t>(frame.Height));
        config.output.colorspace = MODE_BGRA;
        output = {transparentPixels.data(), frame.Width * 4, transparentPixels.size()};
    } else {
        config.output.colorspace = MODE_BGR;
        config.options.flip = 1;
        const size_t rowSize = RowSize();
        output = {ScanLine(frame.Top + frame.Height - 1) + 3 * static_cast<size_t>(frame.Left),
                  static_cast<int>(rowSize), rowSize * static_cast<size_t>(frame.Height - 1) + 3 * size_t(frame.Width)};
    }
    const TWebPPointer<WebPIDecoder> decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder)
        RaiseLoadError(SWebPRefused, {ReasonFor(VP8_STATUS_OUT_OF_MEMORY)});
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    int rows = 0;
    for (size_t handed = 0; status == VP8_STATUS_SUSPENDED && handed < frame.Size;) {
        handed = std::min(frame.Size, handed + DecodingStep);
        status = WebPIUpdate(decoder.get(), frame.Data, handed);
        int width = 0, height = 0, stride = 0;
        WebPIDecGetRGB(decoder.get(), &rows, &width, &height, &stride);
        rows = std::clamp(rows, 0, frame.Height);
        NotifyRowDone(frame.Top + std::max(rows, 1) - 1, Height());
    }
    // Data that ends or breaks off after some rows gives those rows.
    if (status != VP8_STATUS_OK && rows == 0)
        RaiseLoadError(SWebPRefused, {ReasonFor(status == VP8_STATUS_SUSPENDED ? VP8_STATUS_NOT_ENOUGH_DATA : status)});
    ConvertToSRGB(frame, transparentPixels.data(), rows);
    if (frame.Alpha)
        StoreBGRARows(transparentPixels.data(), frame, rows);
    if (status != VP8_STATUS_OK)
        ShowWarning(SWebPEndsEarly);
}

// The decoded rows through the file's profile: those of an opaque frame in
// the bitmap, those of a transparent one before they are laid over white.
void TWebPGraphic::ConvertToSRGB(const TWebPFrame& frame, uint8_t* transparentPixels, int rows)
{
    const auto [samples, pixels] = frame.Alpha ? std::pair(TIccSamples::BGRA8, TIccPixels::BGRA8)
                                               : std::pair(TIccSamples::BGR8, TIccPixels::BGR8);
    const std::optional<TIccTransform> transform = TransformToSRGB(frame.Profile, samples, pixels);
    if (!transform)
        return;
    for (int y = 0; y < rows; ++y) {
        uint8_t* row = frame.Alpha ? transparentPixels + static_cast<size_t>(frame.Width) * 4 * static_cast<size_t>(y)
                                   : ScanLine(frame.Top + y) + 3 * static_cast<size_t>(frame.Left);
        transform->Apply(row, row, static_cast<size_t>(frame.Width));
    }
}

void TWebPGraphic::StoreBGRARows(uint8_t* pixels, const TWebPFrame& frame, int rows)
{
    for (int y = 0; y < rows; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(frame.Width) * 4 * static_cast<size_t>(y);
        const size_t pixelBytes = HasAlpha() ? 4 : 3;
        StoreBGRAPixels(row, frame.Width, ScanLine(frame.Top + y) + pixelBytes * size_t(frame.Left), HasAlpha());
    }
}
