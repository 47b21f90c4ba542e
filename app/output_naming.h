#pragma once
// Where the job writes its output: next to the source, under the source's
// base name with the target's extension, numbered when the name is taken.
#include <string>

#include "app/run_output_names.h"

// The file name without its extension: "x.png.bak" for "x.png.bak.png",
// "readme" for "readme", "" for ".png".
std::string BaseFileName(const std::string& path);

// Whether anything (file, folder, link) has that name.
bool PathTaken(const std::string& path);

// The folder Source's output goes to.
std::string OutputFolder(const std::string& sourcePath);

// The output path for Source. With Overwrite off and the plain name taken,
// or with the plain name reserved by the run, the first free of "name (2)" to
// "name (100)"; when all are taken, raises EConversionError naming the file
// and nothing is overwritten.
std::string ChooseOutputPath(const std::string& sourcePath, const std::string& extension, bool overwrite,
                             const TRunOutputNames& runNames = {});
