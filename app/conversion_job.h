#pragma once
// Converting one file: decode, size, write next to the source, and delete the
// source when asked. Shared by the window and the command line.
#include <string>

#include "app/conversion_options.h"

struct TConversionResult {
    std::string OutputPath;
    bool SourceDeleted = false;
};

// Raises the failure's exception with its message; the source file is then
// untouched and no partial output remains.
TConversionResult ConvertFile(const std::string& sourcePath, const TConversionOptions& options);
