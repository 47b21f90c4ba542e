#include "app/picture_metadata.h"

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>
#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "imaging/heif_library.h"
#include "app/metadata_library.h"
#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/warning.h"

namespace {

constexpr const char* SMetadataUnreadable =
    "The metadata (EXIF, XMP, IPTC) of \"%s\" cannot be read, so its output carries none of it: %s";
constexpr const char* SMetadataPartlyUnreadable =
    "Part of the metadata (EXIF, XMP, IPTC) of \"%s\" cannot be read and is missing from its output: %s";
constexpr const char* SHeifUnreadable = "libheif cannot read the file: %s";
constexpr const char* SXmpUnreadable = "its XMP packet is damaged";
constexpr const char* SHeifExifDamaged = "its EXIF block points past its own end";
constexpr uint16_t Upright = 1;

// The kinds of file whose metadata carries over. exiv2 knows more kinds, but
// for the others it reads none that a photo carries, and an error there
// would only hold back the original for nothing.
constexpr int CarriedKinds[] = {Exiv2::ImageType::jpeg, Exiv2::ImageType::png, Exiv2::ImageType::tiff,
                                Exiv2::ImageType::webp, Exiv2::ImageType::psd};

// IFD0 tags that say how a TIFF file stores its pixels, or that hold its
// colour profile, XMP, IPTC and Photoshop data (carried on their own). They
// would be wrong in the output.
constexpr std::string_view StorageTags[] = {
    "Exif.Image.NewSubfileType",        "Exif.Image.SubfileType",         "Exif.Image.ImageWidth",
    "Exif.Image.ImageLength",           "Exif.Image.BitsPerSample",       "Exif.Image.Compression",
    "Exif.Image.PhotometricInterpretation", "Exif.Image.Thresholding",    "Exif.Image.CellWidth",
    "Exif.Image.CellLength",            "Exif.Image.FillOrder",           "Exif.Image.StripOffsets",
    "Exif.Image.SamplesPerPixel",       "Exif.Image.RowsPerStrip",        "Exif.Image.StripByteCounts",
    "Exif.Image.MinSampleValue",        "Exif.Image.MaxSampleValue",      "Exif.Image.PlanarConfiguration",
    "Exif.Image.GrayResponseUnit",      "Exif.Image.GrayResponseCurve",   "Exif.Image.T4Options",
    "Exif.Image.T6Options",             "Exif.Image.PageNumber",          "Exif.Image.TransferFunction",
    "Exif.Image.Predictor",             "Exif.Image.WhitePoint",          "Exif.Image.PrimaryChromaticities",
    "Exif.Image.ColorMap",              "Exif.Image.HalftoneHints",       "Exif.Image.TileWidth",
    "Exif.Image.TileLength",            "Exif.Image.TileOffsets",         "Exif.Image.TileByteCounts",
    "Exif.Image.SubIFDs",               "Exif.Image.InkSet",              "Exif.Image.InkNames",
    "Exif.Image.NumberOfInks",          "Exif.Image.DotRange",            "Exif.Image.ExtraSamples",
    "Exif.Image.SampleFormat",          "Exif.Image.SMinSampleValue",     "Exif.Image.SMaxSampleValue",
    "Exif.Image.TransferRange",         "Exif.Image.JPEGTables",          "Exif.Image.JPEGProc",
    "Exif.Image.YCbCrCoefficients",     "Exif.Image.YCbCrSubSampling",    "Exif.Image.YCbCrPositioning",
    "Exif.Image.ReferenceBlackWhite",   "Exif.Image.XMLPacket",           "Exif.Image.IPTCNAA",
    "Exif.Image.ImageResources",        "Exif.Image.InterColorProfile",   "Exif.Image.ImageSourceData",
};

// XMP properties that say how the source file stored its pixels and in which
// colour profile, or that show the old picture (thumbnails).
constexpr std::string_view StorageProperties[] = {
    "Xmp.tiff.BitsPerSample",     "Xmp.tiff.Compression",         "Xmp.tiff.PhotometricInterpretation",
    "Xmp.tiff.SamplesPerPixel",   "Xmp.tiff.PlanarConfiguration", "Xmp.tiff.YCbCrSubSampling",
    "Xmp.tiff.YCbCrPositioning",  "Xmp.photoshop.ICCProfile",     "Xmp.photoshop.ColorMode",
    "Xmp.xmp.Thumbnails",
};

// Tags that only say how the pixels lie: the output sets or recomputes them.
constexpr std::string_view LayoutTags[] = {
    "Exif.Image.Orientation",     "Exif.Image.XResolution",     "Exif.Image.YResolution",
    "Exif.Image.ResolutionUnit", "Exif.Image.ExifTag",         "Exif.Image.GPSTag",
    "Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension",
};

template <class TList, class TItem>
bool Listed(const TList& list, const TItem& item)
{
    return std::ranges::find(list, item) != std::end(list);
}

void KeepWhatDescribesThePicture(Exiv2::ExifData& exif)
{
    Exiv2::ExifThumb(exif).erase();
    for (auto datum = exif.begin(); datum != exif.end();)
        datum = Listed(StorageTags, datum->key()) ? exif.erase(datum) : std::next(datum);
    const bool onlyLayout = std::all_of(exif.begin(), exif.end(),
                                        [](const Exiv2::Exifdatum& datum) { return Listed(LayoutTags, datum.key()); });
    if (onlyLayout)
        exif.clear();
}

// Some of exiv2's kind tests throw for files shorter than what they look
// for: such a file is of none of the kinds.
// The property or one of its items or fields ("Xmp.xmp.Thumbnails[1]/...").
bool IsStorageProperty(const std::string& key)
{
    return std::ranges::any_of(StorageProperties, [&key](std::string_view property) {
        return key.starts_with(property) &&
               (key.size() == property.size() || key[property.size()] == '[' || key[property.size()] == '/');
    });
}

void KeepWhatDescribesThePicture(Exiv2::XmpData& xmp)
{
    for (auto datum = xmp.begin(); datum != xmp.end();)
        datum = IsStorageProperty(datum->key()) ? xmp.erase(datum) : std::next(datum);
}

bool IsCarriedKind(const std::string& path)
{
    try {
        return Listed(CarriedKinds, Exiv2::ImageFactory::getType(path));
    } catch (const Exiv2::AnyError&) {
        return false;
    }
}

TPictureMetadata ReadWithExiv2(const std::string& path)
{
    if (!IsCarriedKind(path))
        return {};
    const auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    return {image->exifData(), image->byteOrder(), image->xmpData(), image->iptcData()};
}

// exiv2 0.27 reads the item locations of HEIF files only without base
// offsets, which libheif and exiftool both write; libheif finds the blocks.
bool IsHeifFile(const std::string& path)
{
    std::array<uint8_t, 12> start{};
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(start.data()), start.size());
    return file.gcount() == static_cast<std::streamsize>(start.size()) &&
           heif_check_filetype(start.data(), static_cast<int>(start.size())) != heif_filetype_no;
}

// The primary picture of a HEIF file, for its metadata blocks.
class THeifFile {
public:
    explicit THeifFile(const std::string& path)
    {
        Check(heif_context_read_from_file(FContext.get(), path.c_str(), nullptr));
        heif_image_handle* handle = nullptr;
        Check(heif_context_get_primary_image_handle(FContext.get(), &handle));
        FPrimary.reset(handle);
    }

    std::vector<heif_item_id> Blocks(const char* type) const
    {
        std::vector<heif_item_id> ids(
            static_cast<size_t>(std::max(0, heif_image_handle_get_number_of_metadata_blocks(FPrimary.get(), type))));
        const int found = heif_image_handle_get_list_of_metadata_block_IDs(FPrimary.get(), type, ids.data(),
                                                                            static_cast<int>(ids.size()));
        ids.resize(static_cast<size_t>(std::max(0, found)));
        return ids;
    }

    std::vector<uint8_t> Block(heif_item_id id) const
    {
        std::vector<uint8_t> bytes(heif_image_handle_get_metadata_size(FPrimary.get(), id));
        Check(heif_image_handle_get_metadata(FPrimary.get(), id, bytes.data()));
        return bytes;
    }

    std::string ContentType(heif_item_id id) const
    {
        const char* type = heif_image_handle_get_metadata_content_type(FPrimary.get(), id);
        return type != nullptr ? type : "";
    }

private:
    static void Check(heif_error error)
    {
        if (error.code != heif_error_Ok)
            throw std::runtime_error(FormatMessage(SHeifUnreadable, {error.message}));
    }

    // libheif is started before a file is read and ended after it is done with.
    THeifLibraryUse FLibrary;
    THeifPointer<heif_context> FContext{heif_context_alloc()};
    THeifPointer<heif_image_handle> FPrimary;
};

// A HEIF Exif block starts with the offset of the TIFF structure after
// that offset's own four bytes.
void DecodeHeifExif(const std::vector<uint8_t>& block, TPictureMetadata& metadata)
{
    if (block.size() < 4)
        throw std::runtime_error(SHeifExifDamaged);
    const size_t offset = size_t{block[0]} << 24 | size_t{block[1]} << 16 | size_t{block[2]} << 8 | block[3];
    if (offset > block.size() - 4)
        throw std::runtime_error(SHeifExifDamaged);
    const size_t start = 4 + offset;
    metadata.ExifByteOrder =
        Exiv2::ExifParser::decode(metadata.Exif, block.data() + start, static_cast<uint32_t>(block.size() - start));
}

void DecodeXmp(const std::string& packet, Exiv2::XmpData& xmp)
{
    if (Exiv2::XmpParser::decode(xmp, packet) != 0)
        throw std::runtime_error(SXmpUnreadable);
}

TPictureMetadata ReadHeifMetadata(const std::string& path)
{
    const THeifFile file(path);
    TPictureMetadata metadata;
    for (const heif_item_id id : file.Blocks("Exif"))
        DecodeHeifExif(file.Block(id), metadata);
    for (const heif_item_id id : file.Blocks("mime"))
        if (file.ContentType(id) == "application/rdf+xml") {
            const std::vector<uint8_t> packet = file.Block(id);
            DecodeXmp(std::string(packet.begin(), packet.end()), metadata.Xmp);
        }
    return metadata;
}

}  // namespace

TPictureMetadata ReadPictureMetadata(const std::string& path)
{
    try {
        const TMetadataErrorLog errors;
        TPictureMetadata metadata = IsHeifFile(path) ? ReadHeifMetadata(path) : ReadWithExiv2(path);
        if (!errors.Texts().empty())
            ShowWarning(FormatMessage(SMetadataPartlyUnreadable, {ExtractFileName(path), errors.Texts().front()}));
        KeepWhatDescribesThePicture(metadata.Exif);
        KeepWhatDescribesThePicture(metadata.Xmp);
        return metadata;
    } catch (const std::exception& error) {
        ShowWarning(FormatMessage(SMetadataUnreadable, {ExtractFileName(path), error.what()}));
        return {};
    }
}

void MarkUpright(TPictureMetadata& metadata)
{
    if (const auto exif = metadata.Exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")); exif != metadata.Exif.end())
        *exif = Upright;
    if (const auto xmp = metadata.Xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")); xmp != metadata.Xmp.end())
        *xmp = std::to_string(Upright);
}

TOrientation OrientationOf(const TPictureMetadata& metadata)
{
    const auto exif = metadata.Exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (exif == metadata.Exif.end() || exif->count() == 0)
        return TOrientation::AsStored;
    const long value = exif->toLong();
    return value >= 1 && value <= 8 ? static_cast<TOrientation>(value) : TOrientation::AsStored;
}
