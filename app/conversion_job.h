#pragma once
// Converting one file: decode, size, write next to the source (or in the
// output folder mapped for it), and delete the source when asked. Shared by the window and the command line.
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/conversion_options.h"
#include "app/original_removal.h"

class TPendingFile;
class TRunOutputNames;

struct TConversionResult {
    std::string OutputPath;
    // What the decoders warned about: data they could not read. The source
    // of a file that warned is never deleted.
    std::vector<std::string> Warnings;
    // The file warned and its output would have replaced it: the output took
    // a numbered name instead, so the original is kept.
    bool NumberedToKeepSource = false;
    // What became of the source when the options asked to remove it.
    TOriginalRemoval Original;
    // What the target could not keep of the source (frames, transparency,
    // metadata): nothing wrong with the file, so the original may go.
    std::vector<std::string> Notes;
    uint64_t SourceBytes = 0;
    uint64_t OutputBytes = 0;
    // Spent on this file: preparing it on its thread and committing it. Set
    // by the batch engine.
    double Milliseconds = 0;

    // Left alone: its output (OutputPath) was already there and up to date.
    bool UpToDate = false;

    bool Warned() const { return !Warnings.empty(); }
};

// A file decoded, sized and written to a nameless file in its output folder,
// waiting for its name. Nothing of it stays on disk unless committed.
struct TPreparedConversion {
    TPreparedConversion();
    TPreparedConversion(TPreparedConversion&&) noexcept;
    TPreparedConversion& operator=(TPreparedConversion&&) noexcept;
    ~TPreparedConversion();

    std::string SourcePath;
    // The source as it was read: it is removed only while it is still that file.
    std::optional<TFileIdentity> SourceIdentity;
    std::vector<std::string> Warnings;
    std::vector<std::string> Notes;
    std::chrono::steady_clock::duration PreparingTime{};
    std::exception_ptr Failure;  // raised by the commit, in the file's turn
    std::unique_ptr<TPendingFile> Output;
    // Why the output, read back, is not proof enough to delete the original.
    std::optional<std::string> ReadBackFailure;
    // The existing output that makes converting the file unnecessary.
    std::optional<std::string> UpToDateOutput;

    // Writing failed for lack of disk space, which files prepared ahead may
    // have taken: worth preparing again in the file's turn.
    bool OutOfSpace() const;
    // Whether the output became, or stopped being, up to date since the
    // file was prepared: earlier files of a run write outputs too. Prepared
    // again in its turn, the file is judged as if every earlier one were
    // done.
    bool UpToDateChanged(const TConversionOptions& options) const;
};

// The part of a conversion that may run on any thread, several files at
// once: it raises nothing, keeping any failure for the commit.
TPreparedConversion PrepareConversion(const std::string& sourcePath, const TConversionOptions& options);

// Names the prepared output, puts it in place and deletes the source when
// asked; raises what preparing or committing failed with. Within a batch run
// it must be called in list order (see ConvertFile).
TConversionResult CommitConversion(TPreparedConversion& prepared, const TConversionOptions& options,
                                   TRunOutputNames* runNames = nullptr);

// Both steps for one file. Raises the failure's exception with its message; the source file is then
// untouched and no partial output remains. Within a batch run, RunNames keeps
// the output from replacing a listed source or an earlier output, and learns
// the output's name.
TConversionResult ConvertFile(const std::string& sourcePath, const TConversionOptions& options,
                              TRunOutputNames* runNames = nullptr);
