#include "app/batch_shard.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>

#include "app/conversion_options.h"
#include "app/output_naming.h"
#include "platform/file_names.h"

namespace {

// The numbers a taken output name is given: "photo (2)" to "photo (100)".
constexpr int FirstNumber = 2;
constexpr int LastNumber = 100;

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "photo (2) (3)" becomes "photo": a numbered output, and a listed file
// named like one, meet the plain name's outputs.
std::string WithoutNumbering(std::string base)
{
    while (base.ends_with(')')) {
        const size_t open = base.rfind(" (");
        if (open == std::string::npos)
            break;
        const char* const first = base.data() + open + 2;
        const char* const last = base.data() + base.size() - 1;
        int number = 0;
        const auto [end, error] = std::from_chars(first, last, number);
        if (error != std::errc() || end != last || number < FirstNumber || number > LastNumber)
            break;
        base.erase(open);
    }
    return base;
}

// What every name an output of Base in Folder may take has in common. Letter
// case is ignored, since a file system may ignore it.
std::string NameKey(const std::string& folder, const std::string& base)
{
    return LowerCase(std::filesystem::path(folder + WithoutNumbering(base)).lexically_normal().string());
}

std::string OutputKey(const std::string& source, const TConversionOptions& options)
{
    return NameKey(MappedOutputFolder(source, options.OutputFolders), BaseFileName(source) + options.Suffix);
}

// A listed file with the target's extension may be the name another file's
// output would take, which the run must then number instead.
std::optional<std::string> KeyAsOutput(const std::string& source, const TConversionOptions& options)
{
    if (LowerCase(ExtractFileExt(source)) != LowerCase(TargetFormatInfo(options.Format).Extension))
        return std::nullopt;
    return NameKey(ExtractFilePath(source), BaseFileName(source));
}

// Keys joined into groups; a group goes by its smallest key, so that its
// part does not depend on the order of the list.
class TKeyGroups {
public:
    size_t Add(const std::string& key)
    {
        const auto [place, added] = FIds.try_emplace(key, FKeys.size());
        if (added) {
            FKeys.push_back(key);
            FParent.push_back(place->second);
            FSmallest.push_back(place->second);
        }
        return place->second;
    }

    void Join(size_t a, size_t b)
    {
        a = Root(a);
        b = Root(b);
        if (a == b)
            return;
        FParent[b] = a;
        if (FKeys[FSmallest[b]] < FKeys[FSmallest[a]])
            FSmallest[a] = FSmallest[b];
    }

    const std::string& Name(size_t id) { return FKeys[FSmallest[Root(id)]]; }

private:
    size_t Root(size_t id)
    {
        while (FParent[id] != id)
            id = FParent[id] = FParent[FParent[id]];
        return id;
    }

    std::map<std::string, size_t> FIds;
    std::vector<std::string> FKeys;
    std::vector<size_t> FParent;
    std::vector<size_t> FSmallest;
};

}  // namespace

uint64_t StableHash(std::string_view text)
{
    uint64_t hash = 0xcbf29ce484222325;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 0x100000001b3;
    return hash;
}

std::vector<int> ShardOfEachFile(const std::vector<std::string>& files, const TConversionOptions& options, int count)
{
    TKeyGroups groups;
    std::vector<size_t> groupOfFile;
    for (const std::string& file : files) {
        groupOfFile.push_back(groups.Add(OutputKey(file, options)));
        if (const auto key = KeyAsOutput(file, options))
            groups.Join(groupOfFile.back(), groups.Add(*key));
    }
    std::vector<int> shards;
    for (const size_t group : groupOfFile)
        shards.push_back(static_cast<int>(StableHash(groups.Name(group)) % static_cast<uint64_t>(count)));
    return shards;
}

std::vector<std::string> FilesOfShard(const std::vector<std::string>& files, const TConversionOptions& options,
                                      TShard shard)
{
    if (shard.Count == 1)
        return files;
    const std::vector<int> shards = ShardOfEachFile(files, options, shard.Count);
    std::vector<std::string> part;
    for (size_t i = 0; i < files.size(); ++i)
        if (shards[i] == shard.Index)
            part.push_back(files[i]);
    return part;
}
