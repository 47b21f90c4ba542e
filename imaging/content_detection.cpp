#include "imaging/content_detection.h"

#include "platform/streams.h"

TGraphicClass ClassFromContent(const std::string& fileName)
{
    TFileStream stream(fileName, TFileStream::fmOpenRead);
    // No reader recognises files by content yet; the format readers add their
    // tests here as they arrive.
    return nullptr;
}
