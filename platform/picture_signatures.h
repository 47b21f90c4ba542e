#pragma once
// The picture container's own formats told by their first bytes, for files
// whose extension is missing or names another format.
#include <string>

// "bmp", "ico", "jpg", "gif" or "png" when the file starts as such a file
// does; empty otherwise, also when the file cannot be read.
std::string ExtensionBySignature(const std::string& fileName);
