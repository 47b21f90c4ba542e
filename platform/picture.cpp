/*
 * Keeps one owned picture and the process-wide list that maps file extensions to picture classes.
 * Loading by name finds a class in that list, then hands over to the overload that creates the
 * instance and reads the file. Registration must therefore come before a load by extension. A new
 * picture replaces the held one only once it is complete.
 */
#include "platform/picture.h"

#include <algorithm>
#include <cctype>

#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/messages.h"

namespace {

std::string LowerCase(std::string text)
{
    // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Registrations in order; a lookup walks from the end so the most recent wins.
std::vector<TPicture::TFileFormat>& Registrations()
{
    // Built on first call, so registrations made during static initialisation find a live list.
    static std::vector<TPicture::TFileFormat> formats;
    return formats;
}

}  // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::SetGraphic(const TGraphic* graphic)
{
    if (graphic == nullptr) {
        FGraphic.reset();
        return;
    }
    // Assigning before replacing keeps the old picture if Assign throws, and lets the caller pass
    // the picture already held.
    std::unique_ptr<TGraphic> copy = graphic->ClassType()->Create();
    copy->Assign(*graphic);
    FGraphic = std::move(copy);
}

void TPicture::LoadFromFile(const std::string& fileName)
{
    std::string extension = ExtractFileExt(fileName);
    // Registered extensions carry no dot, so ".BMP" is looked up as "BMP".
    if (!extension.empty())
        extension.erase(0, 1);
    const TGraphicClass graphicClass = ClassForExtension(extension);
    if (graphicClass == nullptr)
        throw EInvalidGraphic(FormatMessage(SUnknownExtension, {extension}));
    LoadFromFile(fileName, graphicClass);
}

void TPicture::LoadFromFile(const std::string& fileName, TGraphicClass graphicClass)
{
    std::unique_ptr<TGraphic> graphic = graphicClass->Create();
    // OnProgress is read at each event, so a handler changed during the load takes effect.
    graphic->OnProgress = [this](TGraphic& sender, TProgressStage stage, uint8_t percent, bool redraw,
                                 const TRect& area, const std::string& message) {
        if (OnProgress)
            OnProgress(sender, stage, percent, redraw, area, message);
    };
    graphic->LoadFromFile(fileName);
    // Ends forwarding before the picture is kept; if loading throws, the local graphic is
    // destroyed and FGraphic is untouched.
    graphic->OnProgress = nullptr;
    FGraphic = std::move(graphic);
}

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TGraphicClass graphicClass)
{
    // Duplicates are kept: removing a later class brings an earlier one for that extension back
    // into use.
    Registrations().push_back({LowerCase(extension), description, graphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass)
{
    auto& formats = Registrations();
    std::erase_if(formats, [graphicClass](const TFileFormat& f) { return InheritsFrom(f.Class, graphicClass); });
}

TGraphicClass TPicture::ClassForExtension(const std::string& extension)
{
    const std::string wanted = LowerCase(extension);
    const auto& formats = Registrations();
    for (auto it = formats.rbegin(); it != formats.rend(); ++it)
        if (it->Extension == wanted)
            return it->Class;
    return nullptr;
}

std::vector<TPicture::TFileFormat> TPicture::FileFormats()
{
    // Returns a copy in registration order, including entries that later ones override.
    return Registrations();
}
