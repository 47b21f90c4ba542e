#include "app/picture_loading.h"

#include "imaging/content_detection.h"
#include "platform/picture.h"

std::unique_ptr<TPicture> LoadPicture(const std::string& fileName)
{
    auto picture = std::make_unique<TPicture>();
    // A reader that recognises the bytes wins over the extension.
    if (const TGraphicClass readerClass = ClassFromContent(fileName)) {
        std::unique_ptr<TGraphic> reader = readerClass->Create();
        reader->LoadFromFile(fileName);
        picture->SetGraphic(reader.get());
    } else {
        picture->LoadFromFile(fileName);
    }
    return picture;
}
