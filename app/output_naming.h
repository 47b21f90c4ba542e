#pragma once
// Where the job writes its output: next to the source or in the folder mapped
// for it, under the source's base name with the target's extension, numbered
// when the name is taken.
#include <string>
#include <utility>

#include "app/output_folder_map.h"
#include "app/run_output_names.h"

struct TConversionOptions;

// What follows the source's base name in an output's name: the suffix, then
// (after the number of a numbered name) the target's extension.
struct TOutputEnding {
    TOutputEnding(const char* extension) : Extension(extension) {}
    TOutputEnding(std::string extension, std::string suffix = {})
        : Suffix(std::move(suffix)), Extension(std::move(extension))
    {
    }
    std::string Suffix;
    std::string Extension;
};

TOutputEnding OutputEndingFor(const TConversionOptions& options);

// The file name without its extension: "x.png.bak" for "x.png.bak.png",
// "readme" for "readme", "" for ".png".
std::string BaseFileName(const std::string& path);

// The output path for Source, in the folder Folders maps it to. With
// Overwrite off and the plain name taken, or with the plain name reserved by
// the run (or the source itself, unless SourceMayBeReplaced), the first free
// of "name (2)" to "name (100)"; when all are taken, raises EConversionError
// naming the file and nothing is overwritten.
std::string ChooseOutputPath(const std::string& sourcePath, const TOutputEnding& ending, bool overwrite,
                             const TRunOutputNames& runNames = {}, const TOutputFolderMap& folders = {},
                             bool sourceMayBeReplaced = true);

// The output's name before any numbering.
std::string PlainOutputPath(const std::string& sourcePath, const TConversionOptions& options);

// Whether the output of Source, under its plain name, would be Source
// itself: converted to its own format in its own folder with Overwrite on.
bool OutputReplacesSource(const std::string& sourcePath, const TConversionOptions& options);
