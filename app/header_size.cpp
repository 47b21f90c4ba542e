#include "app/header_size.h"

#include <exception>

#include "app/format_table.h"
#include "formats/bitmap/bitmap_file_header.h"
#include "formats/icon/icon_file.h"
#include "formats/jpeg/jpeg_image.h"
#include "imaging/reader_base.h"
#include "platform/byte_order.h"
#include "platform/streams.h"

namespace {

std::optional<TImageSize> Positive(int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return TImageSize{width, height};
}

// The JPEG decoder asks for the reduced size as soon as it has read the
// header; answering with this exception stops it there.
struct TJPEGSizeKnown {
    TImageSize Upright;
};

}  // namespace

std::optional<TImageSize> PictureSizeFromHeader(const std::string& fileName, TGraphicClass decoderClass)
{
    const TFormatRow* row = FormatRowFor(decoderClass);
    if (row == nullptr || row->HeaderSize == nullptr)
        return std::nullopt;
    try {
        return row->HeaderSize(fileName, decoderClass);
    } catch (const std::exception&) {
        // A damaged header: decoding will say what is wrong.
        return std::nullopt;
    }
}

std::optional<TImageSize> ReaderHeaderSize(const std::string& fileName, TGraphicClass readerClass)
{
    const std::unique_ptr<TGraphic> graphic = readerClass->Create();
    auto& reader = static_cast<DOzeriduZoDezazov&>(*graphic);
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    if (!reader.ReadHeader(stream, 0))
        return std::nullopt;
    return Positive(reader.Props.PixelWidth, reader.Props.PixelHeight);
}

std::optional<TImageSize> BitmapHeaderSize(const std::string& fileName, TGraphicClass)
{
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    const TBitmapFileLayout layout = ReadBitmapFileHeaders(stream);
    // An embedded JPEG or PNG file has the last word on its size.
    if (IsEmbeddedFile(layout.Compression))
        return std::nullopt;
    return Positive(layout.Width, layout.Height);
}

std::optional<TImageSize> JPEGHeaderSize(const std::string& fileName, TGraphicClass)
{
    TJPEGImage image;
    image.ReducedSizeFor = [](TImageSize upright) -> TImageSize { throw TJPEGSizeKnown{upright}; };
    try {
        image.LoadFromFile(fileName);
    } catch (const TJPEGSizeKnown& known) {
        return Positive(known.Upright.Width, known.Upright.Height);
    }
    return std::nullopt;
}

// The logical screen; a screen of no size takes the size of its frames, which
// only decoding tells.
std::optional<TImageSize> GIFHeaderSize(const std::string& fileName, TGraphicClass)
{
    uint8_t header[10] = {};
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    stream.ReadBuffer(header, sizeof header);
    return Positive(ReadLE16(header + 6), ReadLE16(header + 8));
}

// Icons are small and their directories often wrong, so the size comes from
// the image the loader picks.
std::optional<TImageSize> IconHeaderSize(const std::string& fileName, TGraphicClass)
{
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    const TIconImage image = ReadIconFile(stream);
    return Positive(image.Width, image.Height);
}
