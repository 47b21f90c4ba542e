#include "app/batch_run.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <ostream>

#include "app/batch_command_line.h"
#include "app/batch_dry_run.h"
#include "app/batch_engine.h"
#include "app/picture_files.h"
#include "app/user_message.h"

namespace {

// What the run prints: a line per file in list order, warnings and failures
// with their file, and on a terminal one line, rewritten in place, that
// shows how far the run has come.
class TCommandLineReport : public TBatchObserver {
public:
    TCommandLineReport(const TBatchCommand& command, bool showProgress, std::ostream& out, std::ostream& err)
        : FFiles(command.Files), FDeleteOriginals(command.Options.DeleteOriginals), FShowProgress(showProgress),
          FOut(out), FErr(err)
    {
    }

    void Waiting(size_t index) override
    {
        if (!FShowProgress)
            return;
        FErr << "\r\033[K[" << index << "/" << FFiles.size() << "] " << FFiles[index] << std::flush;
        FProgressShown = true;
    }

    void Converted(size_t index, const TConversionResult& result) override
    {
        ClearProgress();
        const std::string& file = FFiles[index];
        for (const std::string& warning : result.Warnings)
            FErr << "Warning: " << file << ": " << warning << std::endl;
        FOut << file << " -> " << result.OutputPath;
        if (result.Warned())
            FOut << (FDeleteOriginals ? " (converted with warnings; the original is kept)" : " (converted with warnings)");
        FOut << std::endl;
        if (!result.DeleteFailure.empty())
            FErr << BatchProgramPrefix << file << ": converted, but the original could not be deleted: "
                 << AsSentence(result.DeleteFailure) << std::endl;
    }

    void Failed(size_t index, const std::string& message) override
    {
        ClearProgress();
        FErr << BatchProgramPrefix << FFiles[index] << ": " << AsSentence(message) << std::endl;
    }

    void ClearProgress()
    {
        if (FProgressShown)
            FErr << "\r\033[K" << std::flush;
        FProgressShown = false;
    }

private:
    const std::vector<std::string>& FFiles;
    bool FDeleteOriginals;
    bool FShowProgress;
    bool FProgressShown = false;
    std::ostream& FOut;
    std::ostream& FErr;
};

// The line that sums the run up: how many files converted, warned, failed
// or were left, and how long it took.
void ReportSummary(const TBatchSummary& summary, double seconds, std::ostream& err)
{
    err << BatchProgramPrefix << summary.Converted << " of " << summary.Listed << " files converted";
    if (summary.WithWarnings > 0)
        err << " (" << summary.WithWarnings << " with warnings)";
    if (summary.Failed > 0)
        err << ", " << summary.Failed << " failed";
    if (summary.NotConverted() > 0)
        err << ", " << summary.NotConverted() << " not converted after the failure";
    err << ", in " << std::fixed << std::setprecision(1) << seconds << " s." << std::endl;
}

// The files the arguments stand for: a folder for its picture files, which
// Err notes when there are none.
std::vector<std::string> ExpandFolders(const TBatchCommand& command, std::ostream& err)
{
    std::vector<std::string> files;
    for (const std::string& argument : command.Files) {
        if (!std::filesystem::is_directory(argument)) {
            files.push_back(argument);
            continue;
        }
        const std::vector<std::string> inside = PictureFilesInFolder(argument, command.Recursive);
        if (inside.empty())
            err << BatchProgramPrefix << argument << ": no picture file in this folder"
                << (command.Recursive ? " or its subfolders" : "") << std::endl;
        files.insert(files.end(), inside.begin(), inside.end());
    }
    return files;
}

int ConvertAll(const TBatchCommand& command, bool showProgress, std::ostream& out, std::ostream& err)
{
    const auto start = std::chrono::steady_clock::now();
    TBatchEngine engine({command.Options, command.Jobs != 0 ? command.Jobs : DefaultJobCount(), command.KeepGoing});
    TCommandLineReport report(command, showProgress, out, err);
    const TBatchSummary summary = engine.Run(command.Files, report);
    report.ClearProgress();
    ReportSummary(summary, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), err);
    return summary.Failed > 0 ? ExitFailure : ExitSuccess;
}

}  // namespace

int RunBatchCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                    bool showProgress)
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
        command.Files = ExpandFolders(command, err);
    } catch (const std::exception& error) {
        err << BatchProgramPrefix << AsSentence(error.what()) << std::endl;
        return ExitUsage;
    }
    if (command.DryRun)
        return PrintDryRun(command, out, err);
    return ConvertAll(command, showProgress, out, err);
}
