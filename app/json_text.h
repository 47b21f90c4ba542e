#pragma once
// Texts as JSON strings, for reports that scripts read.
#include <string>
#include <vector>

// Text in quotes with JSON's escapes. Bytes that are not UTF-8 (a file name
// may hold any) become U+FFFD, so that the result is always valid JSON.
std::string JsonString(const std::string& text);

// ["a", "b"]
std::string JsonStringArray(const std::vector<std::string>& texts);
