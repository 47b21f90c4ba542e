#include "readers/webp_graphic.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/bitmap_orientation.h"
#include "imaging/exif_orientation.h"
#include "platform/streams.h"
#include "readers/alpha_over_white.h"

ZV_DEFINE_GRAPHIC_CLASS(TWebPGraphic, DOzeriduZoDezazov, &TWebPGraphic::ProbeStream)

namespace {

constexpr const char* FormatName = "WebP";
constexpr const char* SWebPRefused = "Cannot load image. The WebP file is %s.";
// Enough of the file for the library to tell its size and features.
constexpr size_t FeatureBytes = 64;
constexpr size_t SignatureBytes = 12;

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

struct TDemuxDeleter {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// The orientation the file's EXIF chunk gives, as stored when it has none.
TOrientation OrientationOf(const std::vector<uint8_t>& file)
{
    const WebPData data{file.data(), file.size()};
    const std::unique_ptr<WebPDemuxer, TDemuxDeleter> demuxer(WebPDemux(&data));
    WebPChunkIterator chunk{};
    if (!demuxer || !WebPDemuxGetChunk(demuxer.get(), "EXIF", 1, &chunk))
        return TOrientation::AsStored;
    const auto orientation = ExifBlockOrientation(chunk.chunk.bytes, chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
    return orientation.value_or(TOrientation::AsStored);
}

struct TAnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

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
    Props.PixelWidth = features.width;
    Props.PixelHeight = features.height;
    Props.ColorModel = features.has_alpha ? clrRGBA : clrRGB;
    Props.SampleBits = 8;
    Props.SampleCount = features.has_alpha ? 4 : 3;
    Props.PixelBits = 8 * Props.SampleCount;
    return true;
}

// Rows from the top, blue-green-red(-alpha), into the 24-bit bitmap.
void TWebPGraphic::StoreRows(const uint8_t* pixels, int stride, bool withAlpha)
{
    std::vector<uint8_t> row(static_cast<size_t>(Width()) * 4);
    for (int y = 0; y < Height(); ++y) {
        const uint8_t* source = pixels + static_cast<ptrdiff_t>(y) * stride;
        uint8_t* target = ScanLine(y);
        if (withAlpha) {
            std::copy_n(source, row.size(), row.data());
            LayBGRAOverWhite(row.data(), Width());
            for (int x = 0; x < Width(); ++x)
                std::copy_n(row.data() + 4 * x, 3, target + 3 * x);
        } else {
            std::copy_n(source, static_cast<size_t>(Width()) * 3, target);
        }
        NotifyRowDone(y, Height());
    }
}

void TWebPGraphic::LoadFromStream(TStream& stream)
{
    BeginLoad(stream);
    std::vector<uint8_t> file(static_cast<size_t>(std::max<int64_t>(stream.Remaining(), 0)));
    stream.ReadBuffer(file.data(), file.size());
    WebPBitstreamFeatures features{};
    if (const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features); status != VP8_STATUS_OK)
        RaiseLoadError(SWebPRefused, {ReasonFor(status)});
    Props.PixelWidth = features.width;
    Props.PixelHeight = features.height;
    ProgressArea = {0, 0, features.width, 1};
    NotifyStarting(STransfering);
    // The bitmap first: its size limit holds before the library allocates.
    SetPixelFormat(pf24bit);
    SetSize(features.width, features.height);

    if (features.has_animation) {
        // The first frame, on the animation's canvas, as for GIF files.
        const WebPData data{file.data(), file.size()};
        WebPAnimDecoderOptions options;
        WebPAnimDecoderOptionsInit(&options);
        options.color_mode = MODE_BGRA;
        options.use_threads = 0;
        const std::unique_ptr<WebPAnimDecoder, TAnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
        uint8_t* frame = nullptr;
        int timestamp = 0;
        WebPAnimInfo info{};
        if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != uint32_t(Width()) ||
            info.canvas_height != uint32_t(Height()) || !WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp))
            RaiseLoadError(SWebPRefused, {"damaged"});
        StoreRows(frame, Width() * 4, true);
    } else {
        const int channels = features.has_alpha ? 4 : 3;
        std::vector<uint8_t> pixels(static_cast<size_t>(Width()) * channels * static_cast<size_t>(Height()));
        const int stride = Width() * channels;
        const uint8_t* decoded =
            features.has_alpha
                ? WebPDecodeBGRAInto(file.data(), file.size(), pixels.data(), pixels.size(), stride)
                : WebPDecodeBGRInto(file.data(), file.size(), pixels.data(), pixels.size(), stride);
        if (!decoded)
            RaiseLoadError(SWebPRefused, {"damaged or cut short"});
        StoreRows(pixels.data(), stride, features.has_alpha);
    }
    OrientBitmapInPlace(*this, OrientationOf(file));
    NotifyEnding();
}
