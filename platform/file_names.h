#pragma once
// Parts of a path, with the conventions the rest of the program relies on:
// the folder keeps its trailing separator, and the extension is the text from
// the last "." of the file name to its end, dot included.
#include <string>

std::string ExtractFilePath(const std::string& path);  // "/pics/" of "/pics/a.png"
std::string ExtractFileName(const std::string& path);  // "a.png"
std::string ExtractFileExt(const std::string& path);   // ".png"; "" without a dot
