#pragma once
// Writing an output file so that a failure never costs the user a file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStream;

// An output written before its name is known: a temporary file in the folder
// it will go to, nameless where the file system allows, so that neither a
// killed process nor a file that is never committed leaves anything behind.
// Failures to create or write it are kept and raised by Commit, which is when
// the name they must mention is known.
//
// Durable: the bytes are on the disk before the file gets its name, and the
// name is on the disk before Commit returns, so whoever deletes an original
// after a commit cannot lose both to a power cut.
class TPendingFile {
public:
    explicit TPendingFile(const std::string& folder);
    ~TPendingFile();
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // Writes the file's bytes and syncs them to the disk; exceptions other
    // than write errors pass.
    void Write(const std::function<void(TStream&)>& write);

    // The bytes written so far; nothing when the file could not be made.
    std::vector<uint8_t> ReadBack() const;

    // Whether making or writing the file failed for lack of disk space.
    bool OutOfSpace() const;

    // Puts the complete file at Path. A symbolic link at Path is followed:
    // the file it points to is replaced and the link stays. An existing file
    // that the user may not write is refused and left as it is. Raises
    // "Cannot create file ..." when the folder cannot take the file or the
    // target is protected, and "Cannot write file ..." when the disk refused
    // the bytes.
    void Commit(const std::string& path);

    // Puts the complete file at Path only while nothing has that name, in one
    // step, so a file made there meanwhile by another program is never
    // replaced; false when the name is taken. Raises as Commit.
    bool CommitAsNew(const std::string& path);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// Writes a new file at Path through Write, replacing Path only once Write has
// finished (see TPendingFile).
void SaveFileReplacing(const std::string& path, const std::function<void(TStream&)>& write);

// Syncs Folder, so that names made, renamed or removed in it are on the disk;
// the system's error number when that failed, else 0.
int SyncFolder(const std::string& folder);
