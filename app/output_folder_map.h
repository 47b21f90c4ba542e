#pragma once
// Where outputs go: beside their sources, or under one output folder that
// mirrors the source folders below the arguments' common parent folder.
#include <string>
#include <vector>

struct TOutputFolderMap {
    std::string Folder;      // none: every output goes beside its source
    std::string SourceRoot;  // absolute; the folders below it are mirrored under Folder
};

// The map for OutputDir and the paths the user gave: each file's folder, and
// each folder's parent folder, so a folder keeps its own name under
// OutputDir; the root is the deepest folder holding all of them.
TOutputFolderMap MirrorBelowCommonParent(const std::string& outputDir, const std::vector<std::string>& givenPaths);

// The folder, with its trailing separator, Source's output goes to.
std::string MappedOutputFolder(const std::string& sourcePath, const TOutputFolderMap& map);

// Creates the mapped folder of Source and the folders above it that are
// missing; raises "Cannot create folder ..." when that fails. Nothing to do
// when outputs go beside their sources.
void CreateMappedOutputFolder(const std::string& sourcePath, const TOutputFolderMap& map);
