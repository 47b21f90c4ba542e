#pragma once
// Converting one file: decode, size, write next to the source (or in the
// output folder mapped for it), and delete the source when asked. Shared by the window and the command line.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/conversion_options.h"

class TPendingFile;
class TRunOutputNames;

struct TConversionResult {
    std::string OutputPath;
    // What the decoders warned about: data they could not read. The source
    // of a file that warned is never deleted.
    std::vector<std::string> Warnings;
    bool SourceDeleted = false;
    // Why a source that should have gone is still there, when the file
    // system refused to delete it.
    std::string DeleteFailure;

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
    std::vector<std::string> Warnings;
    std::exception_ptr Failure;  // raised by the commit, in the file's turn
    std::unique_ptr<TPendingFile> Output;
    // Why the output, read back, is not proof enough to delete the original.
    std::optional<std::string> ReadBackFailure;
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
