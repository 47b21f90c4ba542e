#include "app/batch_run.h"

#include <ostream>

#include "app/batch_command_line.h"
#include "app/conversion_job.h"
#include "app/user_message.h"

namespace {

constexpr const char* ProgramName = "zavoruvor-batch: ";

int ConvertAll(const TBatchCommand& command, std::ostream& out, std::ostream& err)
{
    size_t failed = 0;
    for (const std::string& file : command.Files) {
        try {
            const TConversionResult result = ConvertFile(file, command.Options);
            out << file << " -> " << result.OutputPath << std::endl;
        } catch (const std::exception& error) {
            err << ProgramName << file << ": " << AsSentence(error.what()) << std::endl;
            ++failed;
            if (!command.KeepGoing)
                return ExitFailure;
        }
    }
    if (command.KeepGoing && failed > 0)
        err << ProgramName << command.Files.size() - failed << " of " << command.Files.size()
            << " files converted, " << failed << " failed." << std::endl;
    return failed > 0 ? ExitFailure : ExitSuccess;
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
