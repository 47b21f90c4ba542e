#include "app/header_size.h"

#include <exception>

#include "app/picture_loading.h"
#include "imaging/reader_base.h"
#include "platform/bitmap.h"
#include "platform/bitmap_file_header.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "writers/jpeg_image.h"

namespace {

std::optional<TImageSize> Positive(int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return TImageSize{width, height};
}

std::optional<TImageSize> ReaderHeaderSize(TGraphicClass readerClass, const std::string& fileName)
{
    const std::unique_ptr<TGraphic> graphic = readerClass->Create();
    auto& reader = static_cast<DOzeriduZoDezazov&>(*graphic);
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    if (!reader.ReadHeader(stream, 0))
        return std::nullopt;
    return Positive(reader.Props.PixelWidth, reader.Props.PixelHeight);
}

std::optional<TImageSize> BitmapHeaderSize(const std::string& fileName)
{
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    const TBitmapFileLayout layout = ReadBitmapFileHeaders(stream);
    return Positive(layout.Width, layout.Height);
}

// The JPEG decoder asks for the reduced size as soon as it has read the
// header; answering with this exception stops it there.
struct TJPEGSizeKnown {
    TImageSize Upright;
};

std::optional<TImageSize> JPEGHeaderSize(const std::string& fileName)
{
    try {
        LoadPicture(fileName, [](TImageSize upright) -> TImageSize { throw TJPEGSizeKnown{upright}; });
    } catch (const TJPEGSizeKnown& known) {
        return Positive(known.Upright.Width, known.Upright.Height);
    }
    return std::nullopt;
}

}  // namespace

std::optional<TImageSize> PictureSizeFromHeader(const std::string& fileName, TGraphicClass decoderClass)
{
    try {
        if (InheritsFrom(decoderClass, DOzeriduZoDezazov::StaticClass()))
            return ReaderHeaderSize(decoderClass, fileName);
        if (decoderClass == TBitmap::StaticClass())
            return BitmapHeaderSize(fileName);
        if (decoderClass == TJPEGImage::StaticClass())
            return JPEGHeaderSize(fileName);
    } catch (const std::exception&) {
        // A damaged header: decoding will say what is wrong.
    }
    return std::nullopt;
}
