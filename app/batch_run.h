#pragma once
// zavoruvor-batch as a function: the arguments and standard input in, the
// lines it prints out, the exit status back.
#include <iosfwd>
#include <string>
#include <vector>

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;  // a file failed
inline constexpr int ExitUsage = 2;    // the command line or the settings are wrong

// Starts every line the program prints about itself.
inline constexpr const char* BatchProgramPrefix = "zavoruvor-batch: ";

// The note for a file listed again, which is converted once.
void PrintRepeatedFile(const std::string& file, const std::string& earlier, std::ostream& err);

// In: read for "--files-from -". ShowProgress: Err is a terminal, where a
// line shows how far the run has come.
int RunBatchCommand(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                    std::ostream& err, bool showProgress = false);
