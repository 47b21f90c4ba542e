/*
 * Splits a path at its last slash, so that folder and file name joined give back the path.
 */
#include "platform/file_names.h"

namespace {

size_t NameStart(const std::string& path)
{
    const size_t separator = path.find_last_of('/');
    return separator == std::string::npos ? 0 : separator + 1;
}

}  // namespace

std::string ExtractFilePath(const std::string& path)
{
    return path.substr(0, NameStart(path));
}

std::string ExtractFileName(const std::string& path)
{
    return path.substr(NameStart(path));
}

std::string ExtractFileExt(const std::string& path)
{
    const size_t start = NameStart(path);
    const size_t dot = path.find_last_of('.');
    // A dot before the name belongs to a folder: "/a.b/c" has its dot at 2 and its name at 5.
    return dot == std::string::npos || dot < start ? std::string() : path.substr(dot);
}
