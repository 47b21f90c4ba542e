#include "readers/heif_graphic.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "imaging/bitmap_orientation.h"
#include "imaging/exif_orientation.h"
#include "imaging/heif_library.h"
#include "imaging/nclx_profile.h"
#include "imaging/srgb_conversion.h"
#include "platform/endian_bytes.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "readers/alpha_over_white.h"
#include "readers/heif_file_checks.h"

ZV_DEFINE_GRAPHIC_CLASS(THEIFGraphic, DOzeriduZoDezazov, &THEIFGraphic::ProbeStream)
ZV_DEFINE_GRAPHIC_CLASS(TAVIFGraphic, DOzeriduZoDezazov, &TAVIFGraphic::ProbeStream)

namespace {

constexpr const char* SHEIFRefused = "Cannot load image. The %s file cannot be decoded: %s.";
// The ftyp box with its brands comes first; this much of it is read.
constexpr size_t BrandBytes = 64;

enum class TFamily { None, HEIF, AVIF };

// By the ftyp box's major and compatible brands: AV1 brands make an AVIF
// file, HEVC and image-collection brands a HEIF file.
TFamily FamilyOf(const uint8_t* bytes, size_t size)
{
    const TEndianBytes fields(bytes, size, true);
    const uint32_t boxSize = fields.Read32(0).value_or(0);
    if (size < 16 || std::memcmp(bytes + 4, "ftyp", 4) != 0 || boxSize < 16)
        return TFamily::None;
    const size_t end = std::min<size_t>(boxSize, size);
    bool heif = false;
    for (size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {  // major brand, minor version, compatible brands
        const std::string brand(reinterpret_cast<const char*>(bytes + at), 4);
        if (brand == "avif" || brand == "avis")
            return TFamily::AVIF;
        heif = heif || brand == "heic" || brand == "heix" || brand == "hevc" || brand == "hevx" ||
               brand == "heim" || brand == "heis" || brand == "mif1" || brand == "msf1";
    }
    return heif ? TFamily::HEIF : TFamily::None;
}

TFamily PeekFamily(TStream& stream)
{
    std::array<uint8_t, BrandBytes> bytes{};
    const int64_t available = std::min<int64_t>(stream.Remaining(), BrandBytes);
    if (available < 16 || !DOzeriduZoDezazov::PeekBytes(stream, 15, bytes.data(), static_cast<size_t>(available)))
        return TFamily::None;
    return FamilyOf(bytes.data(), static_cast<size_t>(available));
}

// A 16-bit little-endian sample of Bits significant bits on a scale of 0
// to Top, rounded.
uint32_t Scaled(const uint8_t* sample, int bits, uint32_t top)
{
    const uint32_t value = sample[0] | uint32_t(sample[1]) << 8;
    const uint32_t stored = (1u << bits) - 1;
    return (std::min(value, stored) * top + stored / 2) / stored;
}

// The EXIF block's orientation. The block starts with the offset of the
// TIFF structure after that offset's own four bytes; it lies in the file,
// so a size beyond the file's is a damaged one.
TOrientation ExifOrientationOf(heif_image_handle& handle, size_t fileSize)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(&handle, "Exif", &id, 1) != 1)
        return TOrientation::AsStored;
    const size_t size = heif_image_handle_get_metadata_size(&handle, id);
    if (size > fileSize)
        return TOrientation::AsStored;
    std::vector<uint8_t> block(size);
    if (heif_image_handle_get_metadata(&handle, id, block.data()).code != heif_error_Ok)
        return TOrientation::AsStored;
    const auto offset = TEndianBytes(block.data(), block.size(), true).Read32(0);
    if (!offset || *offset > block.size() - 4)
        return TOrientation::AsStored;
    const size_t structure = 4 + size_t{*offset};
    return ExifBlockOrientation(block.data() + structure, block.size() - structure).value_or(TOrientation::AsStored);
}

// The ICC profile of the colour box. It lies in the file, so a size beyond
// the file's is a damaged one.
std::vector<uint8_t> IccProfileOf(heif_image_handle& handle, size_t fileSize)
{
    const size_t size = heif_image_handle_get_raw_color_profile_size(&handle);
    std::vector<uint8_t> profile(size <= fileSize ? size : 0);
    if (size > fileSize)
        WarnProfileIgnored(EColourProfileError("its colour profile claims more bytes than the file holds"));
    else if (heif_image_handle_get_raw_color_profile(&handle, profile.data()).code != heif_error_Ok)
        profile.clear();
    return profile;
}

std::vector<uint8_t> NclxProfileOf(heif_image_handle& handle)
{
    heif_color_profile_nclx* given = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(&handle, &given);
    // Owned whatever the library answered, and whatever making the profile raises.
    const THeifPointer<heif_color_profile_nclx> nclx(given);
    if (error.code != heif_error_Ok || !nclx)
        return {};
    return NclxProfile(static_cast<uint16_t>(nclx->color_primaries),
                       static_cast<uint16_t>(nclx->transfer_characteristics));
}

// The colours the file gives: an ICC profile, or primaries and transfer
// code points ("nclx") made into one. Empty for sRGB.
std::vector<uint8_t> ColourProfileOf(heif_image_handle& handle, size_t fileSize)
{
    switch (heif_image_handle_get_color_profile_type(&handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: return IccProfileOf(handle, fileSize);
    case heif_color_profile_type_nclx: return NclxProfileOf(handle);
    default: return {};
    }
}

// Opaque 8-bit samples, red first, straight into a row of the bitmap.
void StoreRGBAsBGR(const uint8_t* source, uint8_t* target, int width)
{
    for (int x = 0; x < width; ++x) {
        target[3 * x] = source[3 * x + 2];
        target[3 * x + 1] = source[3 * x + 1];
        target[3 * x + 2] = source[3 * x];
    }
}

// Any other samples, red first, into blue-green-red-alpha of 8 bits.
void WidenToBGRA(const uint8_t* source, uint8_t* row, int width, int channels, int deepBits)
{
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) {
            const size_t sample = static_cast<size_t>(x) * channels + c;
            const uint32_t value = deepBits ? Scaled(source + 2 * sample, deepBits, 255) : source[sample];
            row[4 * x + (c < 3 ? 2 - c : 3)] = static_cast<uint8_t>(value);
        }
}

// Samples of more than 8 bits go through the profile as 16-bit ones, so
// that they are rounded to 8 bits only once; alpha stays as WidenToBGRA
// rounded it.
void ConvertDeepRow(const TIccTransform& transform, const uint8_t* source, uint8_t* row, int width, int channels,
                    int bits)
{
    std::vector<uint16_t> wide(static_cast<size_t>(width) * 3);
    std::vector<uint8_t> colours(wide.size());
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
            wide[3 * x + c] = static_cast<uint16_t>(Scaled(source + 2 * (size_t(x) * channels + c), bits, 65535));
    transform.Apply(wide.data(), colours.data(), static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        std::copy_n(colours.data() + 3 * x, 3, row + 4 * x);
}

}  // namespace

bool THEIFGraphic::ProbeStream(TStream& stream)
{
    return PeekFamily(stream) == TFamily::HEIF;
}

bool TAVIFGraphic::ProbeStream(TStream& stream)
{
    return PeekFamily(stream) == TFamily::AVIF;
}

bool THEIFContainerGraphic::ReadHeader(TStream& stream, uint32_t imageIndex)
{
    DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    std::array<uint8_t, BrandBytes> bytes{};
    const size_t got = stream.Read(bytes.data(), bytes.size());
    return FamilyOf(bytes.data(), got) != TFamily::None;
}

void THEIFContainerGraphic::LoadPixels(TStream& stream)
{
    // The plugins are registered once, before the first file, and released
    // at exit; everything else the library keeps belongs to one context.
    static const THeifLibraryUse library;
    std::vector<uint8_t> file(static_cast<size_t>(std::max<int64_t>(stream.Remaining(), 0)));
    stream.ReadBuffer(file.data(), file.size());
    if (!PicturesFitDeclaredSizes(file.data(), file.size()))
        RaiseLoadError(SHEIFRefused, {FormatName(), "it makes a picture far larger than the size it declares"});
    const THeifPointer<heif_context> context(heif_context_alloc());
    Check(heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr));
    heif_image_handle* rawHandle = nullptr;
    Check(heif_context_get_primary_image_handle(context.get(), &rawHandle));
    const THeifPointer<heif_image_handle> handle(rawHandle);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    Props.PixelWidth = width;
    Props.PixelHeight = height;
    ProgressArea = {0, 0, width, 1};
    // The size limit holds before the library allocates; the bitmap comes
    // once the library has decoded, so a damaged file costs only its buffers.
    const bool keepAlpha = KeepAlpha && heif_image_handle_has_alpha_channel(handle.get());
    CheckSizeFits(width, height, keepAlpha ? pf32bit : pf24bit);
    const THeifPointer<heif_image> image(Decode(*handle));
    SetPixelFormat(keepAlpha ? pf32bit : pf24bit);
    SetAlphaFormat(keepAlpha ? afDefined : afIgnored);
    SetSize(width, height);
    StoreRows(*image, ColourProfileOf(*handle, file.size()));
    ReportDecodingWarnings(*image);
    // Rotation and mirroring properties the library has applied already.
    if (!HasTransformProperties(file.data(), file.size()))
        OrientBitmapInPlace(*this, ExifOrientationOf(*handle, file.size()));
}

void THEIFContainerGraphic::Check(const heif_error& error) const
{
    if (error.code != heif_error_Ok)
        RaiseLoadError(SHEIFRefused, {FormatName(), error.message ? error.message : "unknown error"});
}

heif_image* THEIFContainerGraphic::Decode(heif_image_handle& handle) const
{
    const bool alpha = heif_image_handle_has_alpha_channel(&handle);
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(&handle) > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    const THeifPointer<heif_decoding_options> options(heif_decoding_options_alloc());
    heif_image* image = nullptr;
    Check(heif_decode_image(&handle, &image, heif_colorspace_RGB, chroma, options.get()));
    return image;
}

// The library's interleaved samples, red first, into the bitmap and
// through the picture's profile: opaque 8-bit rows by swapping red and blue,
// others through a row of blue-green-red-alpha, laid over white (unless the
// alpha is kept) once its colours are sRGB (deeper samples reach the profile at 16 bits).
void THEIFContainerGraphic::StoreRows(heif_image& image, std::span<const uint8_t> profile)
{
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(&image, heif_channel_interleaved, &stride);
    if (!plane || heif_image_get_width(&image, heif_channel_interleaved) != Width() ||
        heif_image_get_height(&image, heif_channel_interleaved) != Height())
        RaiseLoadError(SHEIFRefused, {FormatName(), "the decoded picture is not the size the file gives"});
    const heif_chroma chroma = heif_image_get_chroma_format(&image);
    const bool alpha = chroma == heif_chroma_interleaved_RGBA || chroma == heif_chroma_interleaved_RRGGBBAA_LE;
    const bool deep = chroma == heif_chroma_interleaved_RRGGBB_LE || chroma == heif_chroma_interleaved_RRGGBBAA_LE;
    const int bits = heif_image_get_bits_per_pixel_range(&image, heif_channel_interleaved);
    if (deep && (bits < 8 || bits > 16))
        RaiseLoadError(SHEIFRefused, {FormatName(), "its samples are of a depth this program cannot convert"});
    const bool direct = !alpha && !deep;
    const std::optional<TIccTransform> transform =
        TransformToSRGB(profile, direct ? TIccSamples::BGR8 : deep ? TIccSamples::RGB16 : TIccSamples::BGRA8,
                        direct || deep ? TIccPixels::BGR8 : TIccPixels::BGRA8);
    std::vector<uint8_t> row(static_cast<size_t>(Width()) * 4, 255);
    for (int y = 0; y < Height(); ++y) {
        const uint8_t* source = plane + static_cast<ptrdiff_t>(y) * stride;
        uint8_t* target = ScanLine(y);
        uint8_t* converted = direct ? target : row.data();
        if (direct)
            StoreRGBAsBGR(source, target, Width());
        else
            WidenToBGRA(source, row.data(), Width(), alpha ? 4 : 3, deep ? bits : 0);
        if (transform && deep)
            ConvertDeepRow(*transform, source, row.data(), Width(), alpha ? 4 : 3, bits);
        else if (transform)
            transform->Apply(converted, converted, static_cast<size_t>(Width()));
        if (!direct)
            StoreBGRAPixels(row.data(), Width(), target, HasAlpha());
        NotifyRowDone(y, Height());
    }
}

// What the library decoded past: a damaged tile or alpha plane.
void THEIFContainerGraphic::ReportDecodingWarnings(heif_image& image) const
{
    const int count = heif_image_get_decoding_warnings(&image, 0, nullptr, 0);
    for (int index = 0; index < count; ++index) {
        heif_error warning{};
        if (heif_image_get_decoding_warnings(&image, index, &warning, 1) == 1)
            ShowWarning(std::string("The ") + FormatName() + " picture may be incomplete: " +
                        (warning.message ? warning.message : "unknown fault") + ".");
    }
}
