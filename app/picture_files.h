#pragma once
// Which files of a folder the program takes as pictures: those whose
// extension a reader or the picture container knows. Shared by the window's
// drop and the command line's folder arguments.
#include <string>
#include <vector>

bool HasPictureExtension(const std::string& fileName);

// The picture files in Folder as Folder + "/" + name, in name order (byte
// order of the names); hidden files are left out. With Recursive, each
// subfolder follows the files of its parent folder, subfolders in name order;
// links to folders are not followed, so a link cannot make a loop; the
// subfolder SkippedFolder (where outputs go) is left out with all it holds.
// Raises EConversionError when a folder cannot be read.
std::vector<std::string> PictureFilesInFolder(const std::string& folder, bool recursive,
                                              const std::string& skippedFolder = {});
