#include "app/picture_loading.h"

#include "imaging/format_registry.h"
#include "platform/file_names.h"
#include "platform/picture.h"
#include "platform/picture_signatures.h"

namespace {

std::string ExtensionWithoutDot(const std::string& fileName)
{
    const std::string extension = ExtractFileExt(fileName);
    return extension.empty() ? extension : extension.substr(1);
}

// The picture container goes by extension, but a file that plainly is
// another of its formats (a JPEG named ".bmp", a bitmap without extension)
// is loaded as what it is.
void LoadByExtensionOrSignature(TPicture& picture, const std::string& fileName)
{
    const std::string signature = ExtensionBySignature(fileName);
    const TGraphicClass byContent = signature.empty() ? nullptr : TPicture::ClassForExtension(signature);
    if (byContent != nullptr && byContent != TPicture::ClassForExtension(ExtensionWithoutDot(fileName)))
        picture.LoadFromFile(fileName, byContent);
    else
        picture.LoadFromFile(fileName);
}

}  // namespace

std::unique_ptr<TPicture> LoadPicture(const std::string& fileName)
{
    auto picture = std::make_unique<TPicture>();
    // A reader that recognises the bytes wins over the extension.
    const TGraphicClass readerClass = GlobalFormatList ? GlobalFormatList->ClassFromContent(fileName) : nullptr;
    if (readerClass != nullptr) {
        std::unique_ptr<TGraphic> reader = readerClass->Create();
        reader->LoadFromFile(fileName);
        picture->TakeGraphic(std::move(reader));
    } else {
        LoadByExtensionOrSignature(*picture, fileName);
    }
    return picture;
}
