#include "app/batch_run.h"

#include <ostream>

#include "app/batch_command_line.h"
#include "app/conversion_job.h"
#include "app/run_output_names.h"
#include "app/user_message.h"

namespace {

constexpr const char* ProgramName = "zavoruvor-batch: ";

struct TBatchTally {
    size_t Listed = 0;
    size_t Converted = 0;
    size_t WithWarnings = 0;
    size_t Failed = 0;

    size_t NotConverted() const { return Listed - Converted - Failed; }
    bool Unusual() const { return WithWarnings > 0 || Failed > 0; }
};

void ReportConverted(const std::string& file, const TConversionResult& result, bool deleteOriginals,
                     std::ostream& out, std::ostream& err)
{
    out << file << " -> " << result.OutputPath;
    if (result.Warned())
        out << (deleteOriginals ? " (converted with warnings; the original is kept)" : " (converted with warnings)");
    out << std::endl;
    if (!result.DeleteFailure.empty())
        err << ProgramName << file << ": converted, but the original could not be deleted: "
            << AsSentence(result.DeleteFailure) << std::endl;
}

// One line that sums the run up whenever something went otherwise than
// planned, so a long list does not hide a failure or a damaged file.
void ReportTally(const TBatchTally& tally, std::ostream& err)
{
    if (!tally.Unusual())
        return;
    err << ProgramName << tally.Converted << " of " << tally.Listed << " files converted";
    if (tally.WithWarnings > 0)
        err << " (" << tally.WithWarnings << " with warnings)";
    if (tally.Failed > 0)
        err << ", " << tally.Failed << " failed";
    if (tally.NotConverted() > 0)
        err << ", " << tally.NotConverted() << " not converted after the failure";
    err << "." << std::endl;
}

int ConvertAll(const TBatchCommand& command, std::ostream& out, std::ostream& err)
{
    TBatchTally tally;
    tally.Listed = command.Files.size();
    TRunOutputNames runNames(command.Files);
    for (const std::string& file : command.Files) {
        try {
            const TConversionResult result = ConvertFile(file, command.Options, &runNames);
            ++tally.Converted;
            tally.WithWarnings += result.Warned() ? 1 : 0;
            ReportConverted(file, result, command.Options.DeleteOriginals, out, err);
        } catch (const std::exception& error) {
            err << ProgramName << file << ": " << AsSentence(error.what()) << std::endl;
            ++tally.Failed;
            if (!command.KeepGoing)
                break;
        }
    }
    ReportTally(tally, err);
    return tally.Failed > 0 ? ExitFailure : ExitSuccess;
}

}  // namespace

int RunBatchCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    TBatchCommand command;
    try {
        command = ParseBatchCommandLine(arguments);
        if (command.ShowHelp) {
            out << BatchUsage();
            return ExitSuccess;
        }
        // Settings that cannot work stop the run before the first file.
        CheckOptions(command.Options);
    } catch (const std::exception& error) {
        err << ProgramName << AsSentence(error.what()) << std::endl;
        return ExitUsage;
    }
    return ConvertAll(command, out, err);
}
