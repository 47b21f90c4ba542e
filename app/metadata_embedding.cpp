#include "app/metadata_embedding.h"

#include <exiv2/convert.hpp>
#include <exiv2/image.hpp>
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "app/picture_metadata.h"

namespace {

constexpr const char* SNotAPNGFile = "the PNG output does not start with its header chunk";
constexpr const char* SXmpNotWritten = "exiv2 cannot write the XMP packet";

// Outputs are sRGB whatever the source was; a colour space left as the
// source's (Adobe RGB, uncalibrated) would make viewers show them wrongly.
constexpr uint16_t SRGBColourSpace = 1;
// The PNG signature and the IHDR chunk: length, type, 13 bytes, CRC.
constexpr size_t PNGHeaderEnd = 8 + 4 + 4 + 13 + 4;
constexpr std::string_view XmpKeyword = "XML:com.adobe.xmp";

template <class TValue>
void SetExifIfPresent(Exiv2::ExifData& exif, const char* key, TValue value)
{
    if (const auto datum = exif.findKey(Exiv2::ExifKey(key)); datum != exif.end())
        *datum = value;
}

void SetXmpIfPresent(Exiv2::XmpData& xmp, const char* key, uint32_t value)
{
    if (const auto datum = xmp.findKey(Exiv2::XmpKey(key)); datum != xmp.end())
        *datum = std::to_string(value);
}

// The source's metadata as it describes the output picture.
TPictureMetadata ForOutput(const TPictureMetadata& source, int width, int height)
{
    TPictureMetadata output = source;
    SetExifIfPresent(output.Exif, "Exif.Photo.PixelXDimension", static_cast<uint32_t>(width));
    SetExifIfPresent(output.Exif, "Exif.Photo.PixelYDimension", static_cast<uint32_t>(height));
    SetExifIfPresent(output.Exif, "Exif.Photo.ColorSpace", SRGBColourSpace);
    SetXmpIfPresent(output.Xmp, "Xmp.tiff.ImageWidth", static_cast<uint32_t>(width));
    SetXmpIfPresent(output.Xmp, "Xmp.tiff.ImageLength", static_cast<uint32_t>(height));
    SetXmpIfPresent(output.Xmp, "Xmp.exif.PixelXDimension", static_cast<uint32_t>(width));
    SetXmpIfPresent(output.Xmp, "Xmp.exif.PixelYDimension", static_cast<uint32_t>(height));
    SetXmpIfPresent(output.Xmp, "Xmp.exif.ColorSpace", SRGBColourSpace);
    return output;
}

// JPEG and WebP files, which exiv2 writes in memory.
std::vector<uint8_t> ThroughExiv2(const std::vector<uint8_t>& file, const TPictureMetadata& metadata)
{
    const auto image = Exiv2::ImageFactory::open(file.data(), static_cast<long>(file.size()));
    image->setByteOrder(metadata.ExifByteOrder);
    image->setExifData(metadata.Exif);
    image->setXmpData(metadata.Xmp);
    image->setIptcData(metadata.Iptc);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf written = io.read(io.size());
    return {written.pData_, written.pData_ + written.size_};
}

void AppendBigEndian32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

std::vector<uint8_t> PNGChunk(std::string_view type, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> chunk;
    AppendBigEndian32(chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32_z(crc32_z(0, nullptr, 0), chunk.data() + 4, chunk.size() - 4);
    AppendBigEndian32(chunk, static_cast<uint32_t>(crc));
    return chunk;
}

// eXIf holds the bare TIFF structure.
std::vector<uint8_t> ExifChunk(const TPictureMetadata& metadata)
{
    Exiv2::Blob structure;
    Exiv2::ExifParser::encode(structure, metadata.ExifByteOrder, metadata.Exif);
    return PNGChunk("eXIf", structure);
}

// An uncompressed international text chunk under Adobe's keyword, without
// language or translated keyword.
std::vector<uint8_t> XmpChunk(const Exiv2::XmpData& xmp)
{
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, xmp) != 0)
        throw std::runtime_error(SXmpNotWritten);
    std::vector<uint8_t> text(XmpKeyword.begin(), XmpKeyword.end());
    text.insert(text.end(), {0, 0, 0, 0, 0});  // end of keyword, not compressed, method, two empty texts
    text.insert(text.end(), packet.begin(), packet.end());
    return PNGChunk("iTXt", text);
}

// PNG has no standard place for IPTC: what of it XMP can say (the caption,
// keywords, credits) goes there, where the XMP does not say it already.
Exiv2::XmpData WithIptcAsXmp(const TPictureMetadata& metadata)
{
    Exiv2::XmpData fromIptc;
    Exiv2::copyIptcToXmp(metadata.Iptc, fromIptc);
    Exiv2::XmpData merged = metadata.Xmp;
    for (const Exiv2::Xmpdatum& datum : fromIptc)
        if (merged.findKey(Exiv2::XmpKey(datum.key())) == merged.end())
            merged.add(datum);
    return merged;
}

// Both chunks go right after IHDR: eXIf must come before the image data.
std::vector<uint8_t> IntoPNG(const std::vector<uint8_t>& file, const TPictureMetadata& metadata)
{
    if (file.size() < PNGHeaderEnd || std::string_view(reinterpret_cast<const char*>(file.data()) + 12, 4) != "IHDR")
        throw std::runtime_error(SNotAPNGFile);
    std::vector<uint8_t> chunks;
    if (!metadata.Exif.empty()) {
        const std::vector<uint8_t> exif = ExifChunk(metadata);
        chunks.insert(chunks.end(), exif.begin(), exif.end());
    }
    if (const Exiv2::XmpData xmp = WithIptcAsXmp(metadata); !xmp.empty()) {
        const std::vector<uint8_t> text = XmpChunk(xmp);
        chunks.insert(chunks.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> result(file.begin(), file.begin() + PNGHeaderEnd);
    result.insert(result.end(), chunks.begin(), chunks.end());
    result.insert(result.end(), file.begin() + PNGHeaderEnd, file.end());
    return result;
}

// WebP has no place for IPTC either: it goes into the XMP, as for PNG.
std::vector<uint8_t> IntoWebP(const std::vector<uint8_t>& file, const TPictureMetadata& metadata)
{
    TPictureMetadata withoutIptc = metadata;
    withoutIptc.Xmp = WithIptcAsXmp(metadata);
    withoutIptc.Iptc.clear();
    return ThroughExiv2(file, withoutIptc);
}

}  // namespace

bool HoldsMetadata(TTargetFormat format)
{
    return format == TTargetFormat::Jpeg || format == TTargetFormat::Png || format == TTargetFormat::WebP;
}

std::vector<uint8_t> EmbedMetadata(const std::vector<uint8_t>& file, TTargetFormat format,
                                   const TPictureMetadata& metadata, int width, int height)
{
    const TPictureMetadata output = ForOutput(metadata, width, height);
    switch (format) {
    case TTargetFormat::Png: return IntoPNG(file, output);
    case TTargetFormat::WebP: return IntoWebP(file, output);
    default: return ThroughExiv2(file, output);
    }
}
