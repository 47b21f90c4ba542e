#include "app/output_folder_map.h"

#include <filesystem>
#include <system_error>

#include "app/conversion_options.h"
#include "platform/file_names.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* SCannotCreateFolder = "Cannot create folder \"%s\". %s";

// Absolute and without "." or "..", spelled as given otherwise: links stay,
// so a linked folder is mirrored under the name the user knows.
fs::path Plain(const std::string& path)
{
    return fs::absolute(path).lexically_normal();
}

// The folder of a given file, or the folder above a given folder.
fs::path ParentOfGivenPath(const std::string& path)
{
    fs::path plain = Plain(path);
    if (!plain.has_filename())  // "pics/" names the folder pics
        plain = plain.parent_path();
    return plain.parent_path();
}

fs::path CommonFolder(const fs::path& a, const fs::path& b)
{
    fs::path common;
    for (auto itA = a.begin(), itB = b.begin(); itA != a.end() && itB != b.end() && *itA == *itB; ++itA, ++itB)
        common /= *itA;
    return common;
}

}  // namespace

TOutputFolderMap MirrorBelowCommonParent(const std::string& outputDir, const std::vector<std::string>& givenPaths)
{
    fs::path root;
    for (size_t i = 0; i < givenPaths.size(); ++i) {
        const fs::path parent = ParentOfGivenPath(givenPaths[i]);
        root = i == 0 ? parent : CommonFolder(root, parent);
    }
    return {outputDir, root.string()};
}

std::string MappedOutputFolder(const std::string& sourcePath, const TOutputFolderMap& map)
{
    if (map.Folder.empty())
        return ExtractFilePath(sourcePath);
    const fs::path below = Plain(sourcePath).parent_path().lexically_relative(map.SourceRoot);
    std::string folder = (fs::path(map.Folder) / below).lexically_normal().string();
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

void CreateMappedOutputFolder(const std::string& sourcePath, const TOutputFolderMap& map)
{
    if (map.Folder.empty())
        return;
    const std::string folder = MappedOutputFolder(sourcePath, map);
    std::error_code error;
    // Safe while other jobs create the same folders: one that appears
    // meanwhile counts as created.
    fs::create_directories(fs::path(folder).parent_path(), error);
    if (error)
        throw EConversionError(FormatMessage(SCannotCreateFolder, {folder, error.message()}));
}
