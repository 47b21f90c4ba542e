#include "app/picture_loading.h"

#include "imaging/format_registry.h"
#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/messages.h"
#include "platform/picture.h"
#include "platform/picture_signatures.h"
#include "writers/jpeg_image.h"

namespace {

std::string ExtensionWithoutDot(const std::string& fileName)
{
    const std::string extension = ExtractFileExt(fileName);
    return extension.empty() ? extension : extension.substr(1);
}

}  // namespace

// A reader that recognises the bytes wins over the extension. Then the
// picture container goes by extension, but a file that plainly is another of
// its formats (a JPEG named ".bmp", a bitmap without extension) is loaded as
// what it is.
TGraphicClass DecoderClassFor(const std::string& fileName)
{
    if (GlobalFormatList)
        if (const TGraphicClass readerClass = GlobalFormatList->ClassFromContent(fileName))
            return readerClass;
    const std::string signature = ExtensionBySignature(fileName);
    if (const TGraphicClass byContent = signature.empty() ? nullptr : TPicture::ClassForExtension(signature))
        return byContent;
    const std::string extension = ExtensionWithoutDot(fileName);
    if (const TGraphicClass byExtension = TPicture::ClassForExtension(extension))
        return byExtension;
    throw EInvalidGraphic(FormatMessage(SUnknownExtension, {extension}));
}

std::unique_ptr<TPicture> LoadPicture(const std::string& fileName, const TReducedSizeFor& reducedSizeFor)
{
    std::unique_ptr<TGraphic> graphic = DecoderClassFor(fileName)->Create();
    if (reducedSizeFor && graphic->ClassType() == TJPEGImage::StaticClass())
        static_cast<TJPEGImage&>(*graphic).ReducedSizeFor = reducedSizeFor;
    graphic->LoadFromFile(fileName);
    auto picture = std::make_unique<TPicture>();
    picture->TakeGraphic(std::move(graphic));
    return picture;
}
