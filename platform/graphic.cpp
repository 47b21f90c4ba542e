/*
 * Shared behaviour of the picture classes. The file methods open a stream and pass it to the
 * virtual stream methods, so a picture kind has to supply just those; the remaining methods are
 * defaults for kinds that offer nothing better.
 */
#include "platform/graphic.h"

#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/streams.h"

bool InheritsFrom(TGraphicClass candidate, TGraphicClass base)
{
    for (TGraphicClass c = candidate; c != nullptr; c = c->Parent)
        if (c == base)
            return true;
    return false;
}

TGraphicClass TGraphic::StaticClass()
{
    // InheritsFrom compares addresses, so each class needs exactly one such object.
    static const TGraphicClassInfo info{"TGraphic", nullptr, nullptr, nullptr};
    return &info;
}

void TGraphic::LoadFromFile(const std::string& fileName)
{
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName)
{
    TFileStream stream(fileName, TFileStream::fmCreate);
    SaveToStream(stream);
}

void TGraphic::Assign(const TGraphic& source)
{
    // Nothing can be copied at this level, so a call that arrives here fails.
    RaiseAssignError(source);
}

void TGraphic::RaiseAssignError(const TGraphic& source) const
{
    throw EConvertError(FormatMessage(SAssignError, {source.ClassName(), ClassName()}));
}

bool TGraphic::GiveOpaquePixels(TBitmap&)
{
    return false;
}

void TGraphic::Progress(TProgressStage stage, uint8_t percentDone, bool redrawNow, const TRect& area,
                        const std::string& message)
{
    // Calling an empty std::function would throw.
    if (OnProgress)
        OnProgress(*this, stage, percentDone, redrawNow, area, message);
}
