// The desktop entry offers the window under "Open with" for the files it reads:
// it names the shared MIME database's type of each extension in the format
// table, and no type that belongs to none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/format_table.h"

namespace {

// The database's file of glob patterns, "weight:type:*.ext[:flags]" a line.
constexpr const char* GlobsFile = "/usr/share/mime/globs2";

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::multimap<std::string, std::string> TypesByExtension()
{
    std::multimap<std::string, std::string> types;
    std::ifstream globs(GlobsFile);
    std::string line;
    while (std::getline(globs, line)) {
        std::istringstream fields(line);
        std::string weight, type, pattern;
        if (line.front() == '#' || !std::getline(fields, weight, ':') || !std::getline(fields, type, ':') ||
            !std::getline(fields, pattern, ':'))
            continue;
        if (pattern.rfind("*.", 0) == 0)
            types.emplace(LowerCase(pattern.substr(2)), type);
    }
    return types;
}

std::set<std::string> EntryTypes()
{
    const std::string key = "MimeType=";
    std::ifstream entry(ZV_DESKTOP_ENTRY);
    std::set<std::string> types;
    for (std::string line; std::getline(entry, line);) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::istringstream list(line.substr(key.size()));
        for (std::string type; std::getline(list, type, ';');)
            types.insert(type);
    }
    return types;
}

TEST(DesktopEntry, NamesTheTypeOfEveryExtensionTheProgramReads)
{
    const std::multimap<std::string, std::string> typesByExtension = TypesByExtension();
    ASSERT_FALSE(typesByExtension.empty()) << GlobsFile << " (Debian package shared-mime-info) is missing";
    const std::set<std::string> entryTypes = EntryTypes();
    ASSERT_FALSE(entryTypes.empty()) << "no MimeType list in " << ZV_DESKTOP_ENTRY;

    std::set<std::string> readTypes;
    for (const TFormatRow& row : FormatTable())
        for (const TFormatExtension& format : row.Extensions) {
            const auto [first, last] = typesByExtension.equal_range(LowerCase(format.Extension));
            if (first == last)
                continue;  // a file manager has no type for it to offer the window under
            bool named = false;
            for (auto it = first; it != last; ++it) {
                readTypes.insert(it->second);
                named = named || entryTypes.count(it->second) > 0;
            }
            EXPECT_TRUE(named) << "." << format.Extension << " (" << first->second << ")";
        }
    for (const std::string& type : entryTypes)
        EXPECT_TRUE(readTypes.count(type) > 0) << type << " is no type of a file the program reads";
}

}  // namespace
