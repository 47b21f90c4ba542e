#pragma once
// The files one batch run must not write over: every source in its list
// (but a file's own source, which may be rewritten in place) and every output
// it has written so far. Without this, two sources with one base name, such
// as photo.bmp and photo.ppm, would overwrite each other's output, or one
// would replace the other before it is converted.
//
// A dry run plans outputs and deletions instead of making them; the names
// are then chosen as if they had happened.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TRunOutputNames {
public:
    TRunOutputNames() = default;
    explicit TRunOutputNames(const std::vector<std::string>& sourcePaths);

    // Whether writing Candidate for SourcePath would replace a listed source
    // or an earlier output of the run. A name that leads to SourcePath's own
    // file is free only as SourcePath's own name, and only when
    // SourceMayBeReplaced: a link or second name of a source is not its name.
    bool Reserved(const std::string& candidate, const std::string& sourcePath, bool sourceMayBeReplaced = true) const;
    // Whether anything (file, folder, link) has that name, counting planned
    // outputs and not planned deletions.
    bool Taken(const std::string& path) const;
    void RecordOutput(const std::string& outputPath);

    void PlanOutput(const std::string& outputPath);
    void PlanDeletion(const std::string& sourcePath);

private:
    enum class TPlanned { Nothing, Output, Deletion };
    TPlanned PlannedFor(const std::string& path) const;

    // Files are told apart by device and inode, so two spellings of one
    // path count as the same file.
    using TFileIdentity = std::pair<unsigned long long, unsigned long long>;
    std::vector<TFileIdentity> FSources;
    std::vector<TFileIdentity> FOutputs;
    // Planned files do not exist yet, so they are told apart by their
    // canonical path.
    std::set<std::string> FPlannedOutputs;
    std::set<std::string> FPlannedDeletions;
};

// Whether two paths name the same existing file, as the file system sees it.
bool SameFile(const std::string& a, const std::string& b);

// Whether two paths are one file under one name in one folder, as the file
// system compares names: not a link or a second hard link to it.
bool SameFileUnderOneName(const std::string& a, const std::string& b);

// For each file of a run, the last earlier entry that is the same file
// (listed twice, perhaps by another spelling), as the file system tells
// files apart.
std::vector<std::optional<size_t>> EarlierEntriesOfSameFile(const std::vector<std::string>& files);
