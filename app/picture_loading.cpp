#include "app/picture_loading.h"

#include "imaging/format_registry.h"
#include "platform/picture.h"

std::unique_ptr<TPicture> LoadPicture(const std::string& fileName)
{
    auto picture = std::make_unique<TPicture>();
    // A reader that recognises the bytes wins over the extension.
    const TGraphicClass readerClass = GlobalFormatList ? GlobalFormatList->ClassFromContent(fileName) : nullptr;
    if (readerClass != nullptr) {
        std::unique_ptr<TGraphic> reader = readerClass->Create();
        reader->LoadFromFile(fileName);
        picture->SetGraphic(reader.get());
    } else {
        picture->LoadFromFile(fileName);
    }
    return picture;
}
