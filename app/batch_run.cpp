/*
 * Runs the command from its arguments to its exit status. RunBatchCommand first settles what to
 * convert: it parses, checks the options, expands folders, refuses unasked replacement and picks
 * the shard, and an exception in these steps ends the run with ExitUsage. ConvertAll then hands
 * the list to the engine, which calls back a TCommandLineReport for each outcome; the list of
 * outputs goes to one stream, and progress, notes and errors go to the other. From there on a
 * file's failure is an event and a count in the summary, which decides between ExitSuccess and
 * ExitFailure.
 */
#include "app/batch_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <ostream>

#include "app/batch_command_line.h"
#include "app/batch_dry_run.h"
#include "app/batch_engine.h"
#include "app/batch_report_file.h"
#include "app/batch_shard.h"
#include "app/output_naming.h"
#include "app/picture_files.h"
#include "app/user_message.h"

namespace {

constexpr const char* SNothingToConvert = "nothing to convert";
// How many of the files that would replace themselves the refusal names.
constexpr size_t InPlaceFilesNamed = 3;

// What the run prints: a line per file in list order, warnings and failures
// with their file, and on a terminal one line, rewritten in place, that
// shows how far the run has come.
class TCommandLineReport : public TBatchObserver {
public:
    TCommandLineReport(const TBatchCommand& command, bool showProgress, TBatchReportFile* reportFile,
                       std::ostream& out, std::ostream& err)
        : FFiles(command.Files), FDeleteOriginals(command.Options.DeleteOriginals), FVerbose(command.Verbose),
          FShowProgress(showProgress), FReportFile(reportFile), FReported(command.Files.size()), FOut(out), FErr(err)
    {
    }

    void Waiting(size_t index) override
    {
        if (!FShowProgress)
            return;
        // The carriage return and the escape sequence go back to the start of the line and erase
        // it, so a shorter name leaves no rest of a longer one. The index counts from 0 and so
        // equals the number of files done: the first of ten shows [0/10].
        FErr << "\r\033[K[" << index << "/" << FFiles.size() << "] " << FFiles[index] << std::flush;
        FProgressShown = true;
    }

    void Converted(size_t index, const TConversionResult& result) override
    {
        // The progress line has no line end, so it is erased first; otherwise the messages below
        // would be appended to it.
        ClearProgress();
        const std::string& file = FFiles[index];
        for (const std::string& warning : result.Warnings)
            FErr << "Warning: " << file << ": " << warning << std::endl;
        if (FVerbose)
            for (const std::string& note : result.Notes)
                FErr << "Note: " << file << ": " << note << std::endl;
        FOut << file << " -> " << result.OutputPath << (result.UpToDate ? " (up to date)" : "") << WarningMark(result)
             << OriginalMark(result.Original.Fate) << std::endl;
        // The file still counts as converted here; the summary's OriginalsKept is what turns this
        // into a failing exit status.
        if (result.Original.KeptAgainstRequest())
            FErr << BatchProgramPrefix << file << ": " << KeptOriginalMessage(result.Original) << std::endl;
        if (FReportFile)
            FReportFile->Converted(file, result);
        FReported[index] = true;
    }

    void Failed(size_t index, const TFailedConversion& failure) override
    {
        ClearProgress();
        FErr << BatchProgramPrefix << FFiles[index] << ": " << AsSentence(failure.Message) << std::endl;
        if (FReportFile)
            FReportFile->Failed(FFiles[index], failure);
        FReported[index] = true;
    }

    void Repeated(size_t index, size_t earlier) override
    {
        ClearProgress();
        PrintRepeatedFile(FFiles[index], FFiles[earlier], FErr);
        if (FReportFile)
            FReportFile->Repeated(FFiles[index], FFiles[earlier]);
        FReported[index] = true;
    }

    // The report file lists every file, also those the run never reached.
    void ReportFilesNotReached()
    {
        // Call this after the run, when the marks in FReported are final. Outcomes arrive in list
        // order, so the files without a mark come after those with one and their lines keep the
        // report in list order.
        if (!FReportFile)
            return;
        for (size_t index = 0; index < FFiles.size(); ++index)
            if (!FReported[index])
                FReportFile->NotConverted(FFiles[index]);
    }

    void ClearProgress()
    {
        // FProgressShown is set only by Waiting with progress on, so no escape sequence reaches an
        // output that is not a terminal.
        if (FProgressShown)
            FErr << "\r\033[K" << std::flush;
        FProgressShown = false;
    }

private:
    std::string WarningMark(const TConversionResult& result) const
    {
        if (!result.Warned())
            return {};
        // Tested before the deletion setting, since both can hold at once: the new name is then
        // the more useful thing to tell, and its text already says that the original is kept.
        if (result.NumberedToKeepSource)
            return " (converted with warnings; written under a new name so that the original is kept)";
        return FDeleteOriginals ? " (converted with warnings; the original is kept)" : " (converted with warnings)";
    }

    static std::string OriginalMark(TOriginalFate fate)
    {
        const std::string text = RemovedOriginalText(fate);
        // The comma belongs to the text, so an original that was not removed adds nothing to the
        // line.
        return text.empty() ? text : ", " + text;
    }

    // A reference to the command's own list: the command must outlive this report, and its list
    // must not change during the run, as indexes and FReported are matched to it.
    const std::vector<std::string>& FFiles;
    bool FDeleteOriginals;
    bool FVerbose;
    bool FShowProgress;
    TBatchReportFile* FReportFile;
    std::vector<bool> FReported;
    bool FProgressShown = false;
    std::ostream& FOut;
    std::ostream& FErr;
};

// The line that sums the run up: how many files converted, warned, failed
// or were left, and how long it took.
void ReportSummary(const TBatchSummary& summary, double seconds, std::ostream& err)
{
    // Parts with a count of zero are left out. With 5 files listed, 3 converted, 1 of them with
    // warnings, 1 failed and 1 never reached, the line reads "3 of 5 files converted (1 with
    // warnings), 1 failed, 1 not converted after the failure", followed by the time.
    err << BatchProgramPrefix << summary.Converted << " of " << summary.Listed << " files converted";
    if (summary.WithWarnings > 0)
        err << " (" << summary.WithWarnings << " with warnings)";
    if (summary.UpToDate > 0)
        err << ", " << summary.UpToDate << " up to date";
    if (summary.Repeated > 0)
        err << ", " << summary.Repeated << " listed again and converted once";
    if (summary.Failed > 0)
        err << ", " << summary.Failed << " failed";
    if (summary.NotConverted() > 0)
        err << ", " << summary.NotConverted() << " not converted after the failure";
    if (summary.OriginalsKept > 0)
        err << ", " << summary.OriginalsKept << (summary.OriginalsKept == 1 ? " original" : " originals")
            << " kept because " << (summary.OriginalsKept == 1 ? "it" : "they") << " could not be deleted";
    err << ", in " << std::fixed << std::setprecision(1) << seconds << " s." << std::endl;
}

// What the user reads when the list or the report cannot reach them.
bool ReportWritten(std::ostream& out, std::ostream& err)
{
    // Text still in the buffer has not met an error yet, so the state is tested only after the
    // flush.
    out.flush();
    if (out)
        return true;
    err << BatchProgramPrefix << "the list of converted files could not be written to standard output" << std::endl;
    return false;
}

bool ReportFileWritten(TBatchReportFile* reportFile, std::ostream& err)
{
    // No report asked for counts as written, so it does not affect the exit status.
    if (!reportFile || reportFile->Written())
        return true;
    err << BatchProgramPrefix << "the report could not be written completely to " << reportFile->Path() << std::endl;
    return false;
}

// The files the arguments stand for: a folder for its picture files, which
// Err notes when there are none. The output folder is never searched, or a
// later run would convert (and delete) the outputs of an earlier one.
std::vector<std::string> ExpandFolders(const TBatchCommand& command, std::ostream& err)
{
    std::vector<std::string> files;
    for (const std::string& argument : command.Files) {
        // A path that does not exist is no directory either, so it stays in the list as a file
        // instead of being dropped here.
        if (!std::filesystem::is_directory(argument)) {
            files.push_back(argument);
            continue;
        }
        const std::vector<std::string> inside =
            PictureFilesInFolder(argument, command.Recursive, command.Options.OutputFolders.Folder);
        // An empty folder is only noted, so the other arguments are still converted; the caller
        // raises an error if nothing is left at all.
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
    std::optional<TBatchReportFile> reportFile;
    try {
        // Created before the engine starts, so a report path that cannot be used ends the run with
        // no file converted.
        if (!command.ReportFile.empty())
            reportFile.emplace(command.ReportFile);
    } catch (const std::exception& error) {
        err << BatchProgramPrefix << AsSentence(error.what()) << std::endl;
        return ExitUsage;
    }
    // Points into the optional above, which therefore has to live as long as the observer that
    // uses it; null means no report.
    TBatchReportFile* const reportTo = reportFile ? &*reportFile : nullptr;
    // A job count of 0 means that none was chosen, and the default takes its place.
    TBatchEngine engine({command.Options, command.Jobs != 0 ? command.Jobs : DefaultJobCount(), command.KeepGoing,
                         /*ConvertRepeatsOnce=*/true});
    TCommandLineReport report(command, showProgress, reportTo, out, err);
    const TBatchSummary summary = engine.Run(command.Files, report);
    // A run that stops while waiting for a file leaves its progress line on the screen, which
    // would run into the messages below.
    report.ClearProgress();
    report.ReportFilesNotReached();
    // Comes after the lines for files not reached, so that a failure to write those is noticed
    // too.
    const bool written = ReportWritten(out, err) && ReportFileWritten(reportTo, err);
    ReportSummary(summary, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), err);
    // Warnings, repeats and files already up to date do not make the run fail, but a list or
    // report that was lost does, even when each file converted.
    return summary.Failed > 0 || summary.OriginalsKept > 0 || !written ? ExitFailure : ExitSuccess;
}

// On the command line an output replaces its own source only when asked:
// a folder of JPEG photos would otherwise be re-encoded in place by default.
void RefuseUnaskedInPlace(const TBatchCommand& command)
{
    if (command.InPlace)
        return;
    std::vector<std::string> inPlace;
    // The whole list is gone through before anything is refused, so the message can give the full
    // count.
    for (const std::string& file : command.Files)
        if (OutputReplacesSource(file, command.Options))
            inPlace.push_back(file);
    if (inPlace.empty())
        return;
    std::string named;
    // With five such files the text becomes "a.jpg, b.jpg, c.jpg and 2 more"; with three or fewer
    // each is named and nothing is added.
    for (size_t i = 0; i < std::min(inPlace.size(), InPlaceFilesNamed); ++i)
        named += (i > 0 ? ", " : "") + inPlace[i];
    if (inPlace.size() > InPlaceFilesNamed)
        named += " and " + std::to_string(inPlace.size() - InPlaceFilesNamed) + " more";
    throw EConversionError(std::to_string(inPlace.size()) + (inPlace.size() == 1 ? " file" : " files") +
                           " would be replaced by " + (inPlace.size() == 1 ? "its" : "their") +
                           " own output (" + named +
                           "); nothing was converted. Give --in-place to allow it, or --output-dir to write "
                           "the outputs elsewhere");
}

}  // namespace

int RunBatchCommand(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                    std::ostream& err, bool showProgress)
{
    TBatchCommand command;
    try {
        command = ParseBatchCommandLine(arguments, in);
        // Help and version are answered before the options are checked or files are looked for.
        if (command.ShowHelp) {
            out << BatchUsage();
            return ExitSuccess;
        }
        if (command.ShowVersion) {
            out << "zavoruvor-batch " ZAVORUVOR_VERSION "\n";
            return ExitSuccess;
        }
        // Settings that cannot work stop the run before the first file.
        CheckOptions(command.Options);
        // Has to come before the next steps, which judge single files: a folder's name would tell
        // them nothing about the pictures inside it.
        command.Files = ExpandFolders(command, err);
        if (command.Files.empty())
            throw EConversionError(SNothingToConvert);
        // Every part refuses what the whole run would refuse.
        RefuseUnaskedInPlace(command);
        // The part may be empty, which is no error: the test for an empty list was made on the
        // whole list, so a run whose share holds no file goes on with nothing to convert.
        command.Files = FilesOfShard(command.Files, command.Options, command.Shard);
    } catch (const std::exception& error) {
        err << BatchProgramPrefix << AsSentence(error.what()) << std::endl;
        return ExitUsage;
    }
    if (command.DryRun)
        return PrintDryRun(command, out, err);
    return ConvertAll(command, showProgress, out, err);
}

// Shared through the header, so that a repeated file is described in the same words wherever it is
// printed.
void PrintRepeatedFile(const std::string& file, const std::string& earlier, std::ostream& err)
{
    err << BatchProgramPrefix << file << ": the same file as " << earlier << ", converted once" << std::endl;
}
