/*
 * Answers whether a name a batch run wants to write would hit one of its sources or an earlier
 * output. Files that exist are compared by device and inode, planned ones by canonical path, and
 * both questions about a name consult the plans before the disk. An output has to be on disk when
 * it is recorded, because its identity is read from there.
 */
#include "app/run_output_names.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include <strings.h>
#include <sys/stat.h>

#include "platform/file_names.h"

namespace {

using TFileIdentity = std::pair<unsigned long long, unsigned long long>;

// Follows links: what would be replaced is the file a link points to.
std::optional<TFileIdentity> IdentityOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return TFileIdentity{info.st_dev, info.st_ino};
}

bool Contains(const std::vector<TFileIdentity>& identities, const TFileIdentity& identity)
{
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

// The path with the links, "." and ".." of its existing folders resolved;
// the name itself stays, since deleting a link deletes the link.
std::string CanonicalPath(const std::string& path)
{
    namespace fs = std::filesystem;
    const fs::path plain = fs::absolute(path).lexically_normal();
    std::error_code error;
    // On an error the folder stays as lexically normalised, so a path always yields some key for
    // the planned sets.
    const fs::path folder = fs::weakly_canonical(plain.parent_path(), error);
    return ((error ? plain.parent_path() : folder) / plain.filename()).string();
}

bool PathTaken(const std::string& path)
{
    // Unlike IdentityOf, this does not follow links, so a link whose target is missing still
    // counts as taken.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

TRunOutputNames::TRunOutputNames(const std::vector<std::string>& sourcePaths)
{
    for (const std::string& path : sourcePaths)
        if (const auto identity = IdentityOf(path))
            FSources.push_back(*identity);
}

TRunOutputNames::TPlanned TRunOutputNames::PlannedFor(const std::string& path) const
{
    // With nothing planned, the cost of resolving the path is skipped.
    if (FPlannedOutputs.empty() && FPlannedDeletions.empty())
        return TPlanned::Nothing;
    const std::string canonical = CanonicalPath(path);
    if (FPlannedOutputs.count(canonical) != 0)
        return TPlanned::Output;
    return FPlannedDeletions.count(canonical) != 0 ? TPlanned::Deletion : TPlanned::Nothing;
}

bool TRunOutputNames::Reserved(const std::string& candidate, const std::string& sourcePath,
                               bool sourceMayBeReplaced) const
{
    // A file planned for deletion is still on disk, so the plan must answer before the checks
    // below would find it.
    if (const TPlanned planned = PlannedFor(candidate); planned != TPlanned::Nothing)
        return planned == TPlanned::Output;
    const auto identity = IdentityOf(candidate);
    if (!identity)
        return false;
    // Tested before the source's own name, so a source already replaced by an output cannot be
    // written over again.
    if (Contains(FOutputs, *identity))
        return true;
    if (identity == IdentityOf(sourcePath))
        return !sourceMayBeReplaced || !SameFileUnderOneName(candidate, sourcePath);
    return Contains(FSources, *identity);
}

bool TRunOutputNames::Taken(const std::string& path) const
{
    if (const TPlanned planned = PlannedFor(path); planned != TPlanned::Nothing)
        return planned == TPlanned::Output;
    return PathTaken(path);
}

void TRunOutputNames::RecordOutput(const std::string& outputPath)
{
    if (const auto identity = IdentityOf(outputPath))
        FOutputs.push_back(*identity);
}

void TRunOutputNames::PlanOutput(const std::string& outputPath)
{
    const std::string canonical = CanonicalPath(outputPath);
    // Removing the opposite plan keeps a path in at most one set, so the latest plan wins.
    FPlannedDeletions.erase(canonical);
    FPlannedOutputs.insert(canonical);
}

void TRunOutputNames::PlanDeletion(const std::string& sourcePath)
{
    const std::string canonical = CanonicalPath(sourcePath);
    FPlannedOutputs.erase(canonical);
    FPlannedDeletions.insert(canonical);
}

bool SameFile(const std::string& a, const std::string& b)
{
    const auto identityA = IdentityOf(a);
    // Two missing files both give an empty identity and would compare equal without the first
    // test.
    return identityA && identityA == IdentityOf(b);
}

bool SameFileUnderOneName(const std::string& a, const std::string& b)
{
    const auto folderOf = [](const std::string& path) {
        const std::string folder = ExtractFilePath(path);
        // A bare file name has an empty folder part, which stat cannot look up.
        return folder.empty() ? std::string(".") : folder;
    };
    // Ignoring case is harmless on case-sensitive file systems, since photo.jpg and Photo.JPG must
    // first prove to be one file.
    return SameFile(a, b) && SameFile(folderOf(a), folderOf(b)) &&
           ::strcasecmp(ExtractFileName(a).c_str(), ExtractFileName(b).c_str()) == 0;
}

std::vector<std::optional<size_t>> EarlierEntriesOfSameFile(const std::vector<std::string>& files)
{
    std::map<TFileIdentity, size_t> lastSeen;
    std::vector<std::optional<size_t>> earlier(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const auto identity = IdentityOf(files[i]);
        if (!identity)
            continue;
        // For the list a, b, a, a the results are none, none, 0, 2: each repeat points to the
        // nearest one before it. Files that cannot be found keep an empty entry.
        const auto [place, inserted] = lastSeen.try_emplace(*identity, i);
        if (!inserted) {
            earlier[i] = place->second;
            place->second = i;
        }
    }
    return earlier;
}
