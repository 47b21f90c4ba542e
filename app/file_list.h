#pragma once
// The list of files --files-from reads: a name a line, or names ended by NUL
// bytes as "find -print0" writes them, which allows any file name. Empty
// names are skipped.
#include <iosfwd>
#include <string>
#include <vector>

// Path "-" reads StandardInput. Raises EConversionError saying which file
// could not be read and why.
std::vector<std::string> ReadFileList(const std::string& path, char separator, std::istream& standardInput);
