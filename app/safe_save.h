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
class TPendingFile {
public:
    explicit TPendingFile(const std::string& folder);
    ~TPendingFile();
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // Writes the file's bytes; exceptions other than write errors pass.
    void Write(const std::function<void(TStream&)>& write);

    // The bytes written so far; nothing when the file could not be made.
    std::vector<uint8_t> ReadBack() const;

    // Puts the complete file at Path. A symbolic link at Path is followed:
    // the file it points to is replaced and the link stays. An existing file
    // that the user may not write is refused and left as it is. Raises
    // "Cannot create file ..." when the folder cannot take the file or the
    // target is protected, and "Cannot write file ..." when the disk refused
    // the bytes.
    void Commit(const std::string& path);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// Writes a new file at Path through Write, replacing Path only once Write has
// finished (see TPendingFile).
void SaveFileReplacing(const std::string& path, const std::function<void(TStream&)>& write);
