/*
 * Lists a folder's picture files by name alone, without opening them. ReadFolder gathers and sorts
 * one folder's entries, and AddPictureFiles appends the matching files to one shared list before
 * going down into the subfolders. An unreadable folder at any depth raises an error that ends the
 * whole listing.
 */
#include "app/picture_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/conversion_options.h"
#include "platform/file_names.h"
#include "platform/picture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* SCannotReadFolder = "Cannot read folder \"%s\". %s";

struct TFolderEntries {
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
};

// The visible entries of a folder, each kind sorted by name.
TFolderEntries ReadFolder(const std::string& folder)
{
    TFolderEntries entries;
    std::error_code error;
    // The error_code forms do not throw for a folder that fails to open or to advance; the loop
    // ends instead, and the check after it raises the error.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.front() == '.')
            continue;
        // Both tests follow links; a broken link is neither.
        std::error_code statusError;
        // A link to a regular file is taken as a file, whereas the folder test below turns links
        // away.
        if (it->is_regular_file(statusError))
            entries.Files.push_back(name);
        else if (it->is_directory(statusError) && !it->is_symlink(statusError))
            entries.Folders.push_back(name);
    }
    if (error)
        throw EConversionError(FormatMessage(SCannotReadFolder, {folder, error.message()}));
    // Directory iteration has no fixed order, so sorting is what makes the result repeatable.
    std::sort(entries.Files.begin(), entries.Files.end());
    std::sort(entries.Folders.begin(), entries.Folders.end());
    return entries;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // A folder that ends in a slash gets no second one: "/" and "a.png" give "/a.png".
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Told apart by the file system, so that any spelling of it counts.
bool IsFolder(const std::string& path, const std::string& folder)
{
    std::error_code error;
    // When the comparison fails, for example because the skipped folder does not exist yet, the
    // answer is false and the subfolder is read.
    return !folder.empty() && fs::equivalent(path, folder, error);
}

void AddPictureFiles(const std::string& folder, bool recursive, const std::string& skippedFolder,
                     std::vector<std::string>& files)
{
    const TFolderEntries entries = ReadFolder(folder);
    for (const std::string& name : entries.Files)
        if (HasPictureExtension(name))
            files.push_back(JoinPath(folder, name));
    if (!recursive)
        return;
    for (const std::string& name : entries.Folders)
        if (const std::string subfolder = JoinPath(folder, name); !IsFolder(subfolder, skippedFolder))
            AddPictureFiles(subfolder, recursive, skippedFolder, files);
}

}  // namespace

bool HasPictureExtension(const std::string& fileName)
{
    const std::string extension = ExtractFileExt(fileName);
    // An extension of just "." has nothing after the dot to look up, so "name." is no picture.
    return extension.size() > 1 && TPicture::ClassForExtension(extension.substr(1)) != nullptr;
}

std::vector<std::string> PictureFilesInFolder(const std::string& folder, bool recursive,
                                              const std::string& skippedFolder)
{
    std::vector<std::string> files;
    AddPictureFiles(folder, recursive, skippedFolder, files);
    return files;
}
