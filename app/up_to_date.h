#pragma once
// Re-running a batch after an interruption: a file whose output is already
// there, at least as new as the file itself, needs no converting again.
#include <optional>
#include <string>

struct TConversionOptions;

// With SkipExisting, the output's (plain, unnumbered) path when it exists as
// a regular file other than the source and was modified no earlier than the
// source; otherwise nothing. An output given the source's date by KeepDates
// counts as up to date.
std::optional<std::string> UpToDateOutput(const std::string& sourcePath, const TConversionOptions& options);
