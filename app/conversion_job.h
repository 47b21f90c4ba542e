#pragma once
// Converting one file: decode, size, write next to the source, and delete the
// source when asked. Shared by the window and the command line.
#include <string>
#include <vector>

#include "app/conversion_options.h"

class TRunOutputNames;

struct TConversionResult {
    std::string OutputPath;
    // What the decoders warned about: data they could not read. The source
    // of a file that warned is never deleted.
    std::vector<std::string> Warnings;
    bool SourceDeleted = false;
    // Why a source that should have gone is still there, when the file
    // system refused to delete it.
    std::string DeleteFailure;

    bool Warned() const { return !Warnings.empty(); }
};

// Raises the failure's exception with its message; the source file is then
// untouched and no partial output remains. Within a batch run, RunNames keeps
// the output from replacing a listed source or an earlier output, and learns
// the output's name.
TConversionResult ConvertFile(const std::string& sourcePath, const TConversionOptions& options,
                              TRunOutputNames* runNames = nullptr);
