#include "app/metadata_library.h"

#include <exiv2/error.hpp>
#include <exiv2/xmp_exiv2.hpp>

#include <mutex>
#include <string_view>
#include <utility>

namespace {

std::mutex XmpRegistryMutex;

void LockXmpRegistry(void*, bool lock)
{
    if (lock)
        XmpRegistryMutex.lock();
    else
        XmpRegistryMutex.unlock();
}

thread_local TMetadataErrorLog* InnermostErrorLog = nullptr;

// exiv2 ends its log lines with a line break; the messages built from them do not.
std::string WithoutLineBreak(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

void TMetadataErrorLog::Collect(int, const char* text)
{
    if (InnermostErrorLog != nullptr && text != nullptr)
        InnermostErrorLog->FTexts.push_back(WithoutLineBreak(text));
}

TMetadataLibrary::TMetadataLibrary()
{
    Exiv2::XmpParser::initialize(LockXmpRegistry, nullptr);
    // Warnings are about metadata exiv2 still read; errors lose some of it.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
    Exiv2::LogMsg::setHandler(TMetadataErrorLog::Collect);
}

TMetadataLibrary::~TMetadataLibrary()
{
    Exiv2::LogMsg::setHandler(Exiv2::LogMsg::defaultHandler);
    Exiv2::XmpParser::terminate();
}

TMetadataErrorLog::TMetadataErrorLog() : FOuter(std::exchange(InnermostErrorLog, this)) {}

TMetadataErrorLog::~TMetadataErrorLog()
{
    InnermostErrorLog = FOuter;
}
