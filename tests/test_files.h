#pragma once
// A private folder per test, removed afterwards, and small file helpers.
#include <cstdint>
#include <filesystem>
#include <functional>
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

// Makes a folder refuse new files for its lifetime: the immutable flag when
// running as root (which ignores permissions), read-only permissions
// otherwise. Active() is false where neither works.
class TUnwritableFolder {
public:
    explicit TUnwritableFolder(const std::string& folder);
    ~TUnwritableFolder();
    TUnwritableFolder(const TUnwritableFolder&) = delete;
    TUnwritableFolder& operator=(const TUnwritableFolder&) = delete;
    bool Active() const { return FActive; }

private:
    std::string FFolder;
    bool FActive = false;
    bool FImmutable = false;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// Exit status of a child process that runs Body as an ordinary user (root may
// write and delete any file, so a refusal is only seen without it); the
// folder is opened to everyone first. 99 when the switch is refused.
inline constexpr int CannotSwitchUser = 99;
int RunAsOrdinaryUser(const std::string& folder, const std::function<int()>& body);

// A small file system of its own in a temporary folder, where the disk can
// be filled; not mounted where this process may not mount one.
class TSmallDisk {
public:
    explicit TSmallDisk(const std::string& size);
    ~TSmallDisk();
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return FMounted; }
    const TTemporaryFolder& Folder() const { return FFolder; }
    std::string Path() const { return FFolder.Path(); }
    std::string File(const std::string& name) const { return FFolder.File(name); }

private:
    TTemporaryFolder FFolder;
    bool FMounted = false;
};
