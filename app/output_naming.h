#pragma once
// Where the job writes its output: next to the source or in the folder mapped
// for it, under the source's base name with the target's extension, numbered
// when the name is taken.
#include <string>

#include "app/output_folder_map.h"
#include "app/run_output_names.h"

struct TConversionOptions;

// The file name without its extension: "x.png.bak" for "x.png.bak.png",
// "readme" for "readme", "" for ".png".
std::string BaseFileName(const std::string& path);

// The output path for Source, in the folder Folders maps it to. With
// Overwrite off and the plain name taken, or with the plain name reserved by
// the run (or the source itself, unless SourceMayBeReplaced), the first free
// of "name (2)" to "name (100)"; when all are taken, raises EConversionError
// naming the file and nothing is overwritten.
std::string ChooseOutputPath(const std::string& sourcePath, const std::string& extension, bool overwrite,
                             const TRunOutputNames& runNames = {}, const TOutputFolderMap& folders = {},
                             bool sourceMayBeReplaced = true);

// Whether the output of Source, under its plain name, would be Source
// itself: converted to its own format in its own folder with Overwrite on.
bool OutputReplacesSource(const std::string& sourcePath, const TConversionOptions& options);
