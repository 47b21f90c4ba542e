#pragma once
// A private folder per test, removed afterwards, and small file helpers.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TTemporaryFolder {
public:
    TTemporaryFolder();
    ~TTemporaryFolder();
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

    // The folder with its trailing separator.
    std::string Path() const { return FPath.string() + "/"; }
    std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);
