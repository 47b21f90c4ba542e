// zavoruvor-batch: the window's conversion, file by file, from a terminal.
#include <iostream>

#include "app/batch_command_line.h"
#include "app/conversion_job.h"
#include "app/user_message.h"

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

int RunBatch(const TBatchCommand& command)
{
    size_t failed = 0;
    for (const std::string& file : command.Files) {
        try {
            const TConversionResult result = ConvertFile(file, command.Options);
            std::cout << file << " -> " << result.OutputPath << std::endl;
        } catch (const std::exception& error) {
            std::cerr << "zavoruvor-batch: " << file << ": " << AsSentence(error.what()) << std::endl;
            ++failed;
            if (!command.KeepGoing)
                return ExitFailure;
        }
    }
    if (command.KeepGoing && failed > 0)
        std::cerr << "zavoruvor-batch: " << command.Files.size() - failed << " of " << command.Files.size()
                  << " files converted, " << failed << " failed." << std::endl;
    return failed > 0 ? ExitFailure : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    TBatchCommand command;
    try {
        command = ParseBatchCommandLine({argv + 1, argv + argc});
        if (command.ShowHelp) {
            std::cout << BatchUsage();
            return 0;
        }
        CheckOptions(command.Options);
    } catch (const std::exception& error) {
        std::cerr << "zavoruvor-batch: " << AsSentence(error.what()) << std::endl;
        return ExitUsage;
    }
    return RunBatch(command);
}
