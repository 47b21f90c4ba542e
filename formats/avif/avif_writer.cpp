/*
 * Encodes a bitmap as one AV1 picture through libheif and writes the finished file to a stream.
 * WriteAvif first makes sure of an encoder and a fitting size, then Encode adds the picture to a
 * context, and only after that does heif_context_write pass the bytes to WriteToOutput. libheif
 * reports failures as heif_error values, which Check turns into exceptions; each object it hands
 * out goes into a THeifPointer before the next call that can throw.
 */
#include "formats/avif/avif_writer.h"

#include <libheif/heif.h>

#include <cctype>
#include <memory>
#include <string>
#include <string_view>

#include "imaging/heif_library.h"
#include "formats/bitmap_rows_bgra.h"
#include "formats/encoder_output.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace {

constexpr const char* SAvifEncoderFailed = "The AVIF encoder failed: %s";
constexpr const char* SNoAV1Encoder = "This system's libheif has no AV1 encoder, so AVIF files cannot be written";
constexpr const char* SOutputNotWritten = "the output could not be written";
constexpr const char* SPictureSize = "an AVIF picture is 1 to 65536 pixels wide and high";
// Beyond this, libaom only says that it failed to initialise.
constexpr int MaxSide = 65536;
// The batch engine already converts one file per processor; libheif would
// otherwise start 4 encoder threads for each of them.
constexpr int EncoderThreads = 1;

[[noreturn]] void RaiseEncoderError(const std::string& reason)
{
    throw Exception(FormatMessage(SAvifEncoderFailed, {reason}));
}

// libheif's messages name the kind of error before what went wrong, as in
// "Encoder plugin generated an error: Unspecified: Failed to initialize
// encoder"; the last part says the most, and here it follows a colon.
void Check(const heif_error& error)
{
    if (error.code == heif_error_Ok)
        return;
    // Given fixed words, the same as CheckAllocated uses, whatever text libheif attaches.
    if (error.code == heif_error_Memory_allocation_error)
        RaiseEncoderError("out of memory");
    // With the example above, the reason becomes "failed to initialize encoder". A message without
    // ": " is kept whole.
    const std::string_view message = error.message;
    const size_t lastColon = message.rfind(": ");
    std::string reason(lastColon == std::string_view::npos ? message : message.substr(lastColon + 2));
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF.
    if (!reason.empty())
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    RaiseEncoderError(reason);
}

// For libheif's allocators, which signal failure by a null pointer instead of a heif_error. The
// pointer is passed through so that the call can wrap it directly.
template <class T>
T* CheckAllocated(T* object)
{
    if (!object)
        RaiseEncoderError("out of memory");
    return object;
}

THeifPointer<heif_encoder> EncoderFor(heif_context& context, const TAvifSettings& settings)
{
    heif_encoder* encoder = nullptr;
    Check(heif_context_get_encoder_for_format(&context, heif_compression_AV1, &encoder));
    // Owned before the settings are applied, since each of those calls may throw.
    THeifPointer<heif_encoder> owner(encoder);
    Check(heif_encoder_set_lossy_quality(encoder, settings.Quality));
    Check(heif_encoder_set_parameter_integer(encoder, "speed", settings.Speed));
    Check(heif_encoder_set_parameter_integer(encoder, "threads", EncoderThreads));
    return owner;
}

// sRGB: BT.709 primaries, the sRGB transfer curve, BT.601 matrix, full range.
THeifPointer<heif_color_profile_nclx> SRGBProfile()
{
    THeifPointer<heif_color_profile_nclx> nclx(CheckAllocated(heif_nclx_color_profile_alloc()));
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    return nclx;
}

// Red, green, blue and, with alpha, alpha bytes in the image's one plane.
void FillPlane(const TBitmap& bitmap, bool alpha, heif_image& image)
{
    // libheif may pad its rows, so each row's start is computed from the stride instead of running
    // on from the row before. The product needs ptrdiff_t: 65535 rows of 262144 bytes overflow an
    // int.
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(&image, heif_channel_interleaved, &stride);
    ForEachRowBGRA(bitmap, [&](int y, const TBGRA* pixels) {
        uint8_t* out = plane + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < bitmap.Width(); ++x) {
            *out++ = pixels[x].R;
            *out++ = pixels[x].G;
            *out++ = pixels[x].B;
            // Three or four bytes a pixel must agree with the chroma format that ImageOf created,
            // or the pixels would drift along the row.
            if (alpha)
                *out++ = pixels[x].A;
        }
    });
}

THeifPointer<heif_image> ImageOf(const TBitmap& bitmap)
{
    // Asked once, so that the image's layout and FillPlane cannot disagree.
    const bool alpha = CarriesAlpha(bitmap);
    heif_image* image = nullptr;
    Check(heif_image_create(bitmap.Width(), bitmap.Height(), heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image));
    THeifPointer<heif_image> owner(image);
    Check(heif_image_add_plane(image, heif_channel_interleaved, bitmap.Width(), bitmap.Height(), 8));
    FillPlane(bitmap, alpha, *image);
    // The temporary profile lives until the end of this statement, long enough for the call.
    Check(heif_image_set_nclx_color_profile(image, SRGBProfile().get()));
    return owner;
}

void Encode(heif_context& context, const TBitmap& bitmap, const TAvifSettings& settings)
{
    const THeifPointer<heif_encoder> encoder = EncoderFor(context, settings);
    const THeifPointer<heif_image> image = ImageOf(bitmap);
    // The null arguments take the default encoding options and decline a handle to the new
    // picture.
    Check(heif_context_encode_image(&context, image.get(), encoder.get(), nullptr, nullptr));
}

// Called by libheif with the TEncoderOutput that WriteAvif passed as user data. A failed write is
// answered as an error value, which makes libheif stop.
heif_error WriteToOutput(heif_context*, const void* data, size_t size, void* output)
{
    if (static_cast<TEncoderOutput*>(output)->Write(data, size))
        return {heif_error_Ok, heif_suberror_Unspecified, ""};
    // heif_error carries a bare pointer to its text, so the text must outlive this call; a
    // constant does.
    return {heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, SOutputNotWritten};
}

}  // namespace

void WriteAvif(const TBitmap& bitmap, const TAvifSettings& settings, TStream& stream)
{
    // libheif is started before and ended after each file.
    const THeifLibraryUse library;
    if (!heif_have_encoder_for_format(heif_compression_AV1))
        throw Exception(SNoAV1Encoder);
    // Checked before the context and the image are allocated.
    if (bitmap.Width() < 1 || bitmap.Width() > MaxSide || bitmap.Height() < 1 || bitmap.Height() > MaxSide)
        RaiseEncoderError(SPictureSize);
    // Declared after the library use, so it is destroyed first, while libheif is still running.
    const THeifPointer<heif_context> context(CheckAllocated(heif_context_alloc()));
    Encode(*context, bitmap, settings);

    TEncoderOutput output(stream);
    heif_writer writer{1, WriteToOutput};
    // Not checked yet: after a failed write this holds only the general message of WriteToOutput,
    // and the stream's own exception must come first.
    const heif_error written = heif_context_write(context.get(), &writer, &output);
    output.RaiseWriteFailure();
    Check(written);
}
