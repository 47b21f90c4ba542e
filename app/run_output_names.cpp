#include "app/run_output_names.h"

#include <algorithm>
#include <optional>

#include <sys/stat.h>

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

}  // namespace

TRunOutputNames::TRunOutputNames(const std::vector<std::string>& sourcePaths)
{
    for (const std::string& path : sourcePaths)
        if (const auto identity = IdentityOf(path))
            FSources.push_back(*identity);
}

bool TRunOutputNames::Reserved(const std::string& candidate, const std::string& sourcePath) const
{
    const auto identity = IdentityOf(candidate);
    if (!identity)
        return false;
    if (Contains(FOutputs, *identity))
        return true;
    return Contains(FSources, *identity) && identity != IdentityOf(sourcePath);
}

void TRunOutputNames::RecordOutput(const std::string& outputPath)
{
    if (const auto identity = IdentityOf(outputPath))
        FOutputs.push_back(*identity);
}
