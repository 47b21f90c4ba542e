// One fuzz input through everything that reads files: content detection and
// the reader it picks, then every picture class that loads by extension; what
// loads is also drawn, as the conversion draws it, and readers that hand rows
// over are tried that way too. Failures must be exceptions with a message;
// anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "app/imaging_session.h"
#include "app/picture_loading.h"
#include "imaging/format_registry.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "tests/fuzz/fuzz_alpha.h"
#include "tests/fuzz/fuzz_row_sink.h"

namespace {

// A small target: drawing is clipped to it whatever size the file claims.
constexpr int DrawingSize = 32;

// Readers that can hand rows over do so too, where the conversion lets them.
void HandRowsOverQuietly(TGraphicClass graphicClass, const uint8_t* data, size_t size)
{
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    std::unique_ptr<TGraphic> graphic = graphicClass->Create();
    TCheckingRowSink sink;
    if (!GiveRowSink(*graphic, &sink, DecodeHelpersFor(size)))
        return;
    try {
        graphic->LoadFromStream(stream);
        sink.CheckComplete();
    } catch (const Exception&) {
    }
}

void LoadQuietly(TGraphicClass graphicClass, const uint8_t* data, size_t size)
{
    HandRowsOverQuietly(graphicClass, data, size);
    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    std::unique_ptr<TGraphic> graphic = graphicClass->Create();
    graphic->KeepAlpha = KeepsAlphaFor(size);
    try {
        graphic->LoadFromStream(stream);
        // Kept alpha is drawn as the conversion keeps it, onto nothing.
        TBitmap target;
        if (graphic->KeepAlpha) {
            target.SetPixelFormat(pf32bit);
            target.SetAlphaFormat(afDefined);
        }
        target.SetSize(DrawingSize, DrawingSize);
        target.Canvas().StretchDraw({0, 0, DrawingSize, DrawingSize}, *graphic);
    } catch (const Exception&) {
    }
}

// The classes the picture container loads by extension, each once.
std::vector<TGraphicClass> FallbackClasses()
{
    std::set<TGraphicClass> seen;
    std::vector<TGraphicClass> classes;
    for (const TPicture::TFileFormat& format : TPicture::FileFormats())
        if (seen.insert(format.Class).second)
            classes.push_back(format.Class);
    return classes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TImagingSession session;
    // Damaged inputs warn on almost every run; printing them would only slow the search.
    static const bool warningsSilenced = [] {
        SetWarningHandler([](const std::string&) {});
        return true;
    }();
    (void)warningsSilenced;
    static const std::vector<TGraphicClass> fallbackClasses = FallbackClasses();

    TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    if (const TGraphicClass detected = GlobalFormatList->ClassFromContent(stream))
        LoadQuietly(detected, data, size);
    for (const TGraphicClass graphicClass : fallbackClasses)
        LoadQuietly(graphicClass, data, size);
    return 0;
}
