/*
 * Reads file names from standard input or a named file through one shared loop, and turns a
 * failure to open or read into an EConversionError that names the list.
 */
#include "app/file_list.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/conversion_options.h"

namespace {

constexpr const char* SCannotReadList = "Cannot read the list of files %s: %s";

[[noreturn]] void RefuseList(const std::string& path, const std::string& reason)
{
    const std::string named = path == "-" ? std::string("from standard input") : "\"" + path + "\"";
    throw EConversionError(FormatMessage(SCannotReadList, {named, reason}));
}

std::vector<std::string> NamesIn(std::istream& in, const std::string& path, char separator)
{
    // Cleared so that a failed read does not report an older error's reason.
    errno = 0;
    std::vector<std::string> names;
    // A last name without a separator still counts: "a", newline, newline, "b" gives two names.
    for (std::string name; std::getline(in, name, separator);)
        if (!name.empty())
            names.push_back(name);
    // Reaching the end sets other flags, so only a real read error is refused.
    if (in.bad())
        RefuseList(path, std::strerror(errno));
    return names;
}

}  // namespace

std::vector<std::string> ReadFileList(const std::string& path, char separator, std::istream& standardInput)
{
    // Tested before the file system, so a file really called "-" has to be given as "./-".
    if (path == "-")
        return NamesIn(standardInput, path, separator);
    // A folder opens as a file but cannot be read as one.
    if (std::filesystem::is_directory(path))
        RefuseList(path, "it is a folder");
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        RefuseList(path, std::strerror(errno));
    return NamesIn(file, path, separator);
}
