/*
 * Encodes a bitmap with libwebp and passes the file to the stream piece by piece. The settings
 * become a WebPConfig, the pixels are copied into a WebPPicture, and the encoder calls
 * WriteToOutput, which finds its TEncoderOutput through the picture's custom_ptr. Failures of
 * libwebp become an Exception with the reason in words.
 */
#include "formats/webp/webp_writer.h"

#include <webp/encode.h>

#include <cstdint>

#include "formats/bitmap_rows_bgra.h"
#include "formats/encoder_output.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace {

constexpr const char* SWebPEncoderFailed = "The WebP encoder failed: %s";
// libwebp's balance of effort and size for lossless files (method 4, effort
// 75), which cwebp -lossless uses too.
constexpr int LosslessLevel = 6;

const char* ReasonFor(WebPEncodingError error)
{
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory";
    case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "the quality or another setting is out of range";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "a WebP picture is 1 to 16383 pixels wide and high";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "the picture needs more data than a WebP file holds; a lower quality may fit";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "the file would be larger than 4 GiB";
    case VP8_ENC_ERROR_BAD_WRITE: return "the output could not be written";
    default: return "an unexpected error";
    }
}

[[noreturn]] void RaiseEncoderError(WebPEncodingError error)
{
    throw Exception(FormatMessage(SWebPEncoderFailed, {ReasonFor(error)}));
}

WebPConfig ConfigFor(const TWebPSettings& settings)
{
    WebPConfig config;
    if (!WebPConfigInit(&config))
        RaiseEncoderError(VP8_ENC_ERROR_INVALID_CONFIGURATION);
    if (settings.Lossless) {
        // The preset sets the quality field itself, as effort, so settings.Quality plays no part
        // here.
        WebPConfigLosslessPreset(&config, LosslessLevel);
        // Lossless means every sample back, also under transparent pixels.
        config.exact = 1;
    } else {
        // The range is not checked here; WebPEncode validates the config, so a quality of 101 ends
        // in the invalid configuration error.
        config.quality = static_cast<float>(settings.Quality);
    }
    return config;
}

// Frees the picture's pixels however the encoding ends.
class TWebPPictureOwner {
public:
    explicit TWebPPictureOwner(WebPPicture& picture) : FPicture(picture) {}
    ~TWebPPictureOwner() { WebPPictureFree(&FPicture); }
    // A copy would free the same pixels twice.
    TWebPPictureOwner(const TWebPPictureOwner&) = delete;
    TWebPPictureOwner& operator=(const TWebPPictureOwner&) = delete;

private:
    WebPPicture& FPicture;
};

// The encoder takes 32-bit words of alpha, red, green and blue from the
// high byte down; for lossy files it makes its own YUV planes of them.
void FillPixels(const TBitmap& bitmap, WebPPicture& picture)
{
    ForEachRowBGRA(bitmap, [&picture](int y, const TBGRA* pixels) {
        // The stride counts 32-bit words, not bytes, and can differ from the width.
        uint32_t* out = picture.argb + static_cast<ptrdiff_t>(y) * picture.argb_stride;
        for (int x = 0; x < picture.width; ++x) {
            const TBGRA& p = pixels[x];
            // Alpha 255, red 1, green 2 and blue 3 give 0xFF010203.
            out[x] = uint32_t{p.A} << 24 | uint32_t{p.R} << 16 | uint32_t{p.G} << 8 | p.B;
        }
    });
}

// The encoder calls this for successive pieces of the file; a result of 0 makes it stop with
// VP8_ENC_ERROR_BAD_WRITE.
int WriteToOutput(const uint8_t* data, size_t size, const WebPPicture* picture)
{
    return static_cast<TEncoderOutput*>(picture->custom_ptr)->Write(data, size);
}

}  // namespace

void WriteWebP(const TBitmap& bitmap, const TWebPSettings& settings, TStream& stream)
{
    const WebPConfig config = ConfigFor(settings);
    WebPPicture picture;
    // Has to come before the fields are set, because it resets the whole structure.
    if (!WebPPictureInit(&picture))
        RaiseEncoderError(VP8_ENC_ERROR_INVALID_CONFIGURATION);
    // Chosen before WebPPictureAlloc, which then allocates the argb plane that FillPixels writes
    // instead of YUV planes.
    picture.use_argb = 1;
    picture.width = bitmap.Width();
    picture.height = bitmap.Height();
    // Declared after the picture, so it is destroyed first, while the picture still exists.
    const TWebPPictureOwner owner(picture);
    if (!WebPPictureAlloc(&picture))
        RaiseEncoderError(picture.error_code);
    FillPixels(bitmap, picture);

    TEncoderOutput output(stream);
    picture.writer = WriteToOutput;
    picture.custom_ptr = &output;
    const bool encoded = WebPEncode(&config, &picture);
    // A failed write makes the encoding fail too, so the stream's own error is raised first,
    // before the general reason from libwebp could replace it.
    output.RaiseWriteFailure();
    if (!encoded)
        RaiseEncoderError(picture.error_code);
}
