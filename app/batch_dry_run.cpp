/*
 * Walks the list once in order, plans each file with PlanConversion and prints the planned output
 * to out, while repeats, failures and the closing summary go to err. All plans share one
 * TRunOutputNames, so they have to be made in list order, as in a real run.
 */
#include "app/batch_dry_run.h"

#include <ostream>

#include "app/batch_command_line.h"
#include "app/batch_run.h"
#include "app/conversion_plan.h"
#include "app/run_output_names.h"
#include "app/user_message.h"

namespace {

// An up-to-date file shows no size even when a reduction is set, because that test comes first; a
// size missing from the plan is mentioned only if a reduction was asked for.
void PrintPlan(const std::string& source, const TConversionPlan& plan, const TConversionOptions& options,
               std::ostream& out)
{
    const bool reducing = options.ChangeResolution;
    out << source << " -> " << plan.OutputPath;
    if (plan.UpToDate)
        out << " (up to date)";
    else if (plan.TargetSize)
        out << " (" << plan.TargetSize->Width << " x " << plan.TargetSize->Height << ")";
    else if (reducing)
        out << " (size known after decoding)";
    if (plan.SourceDeleted)
        out << (options.DeletePermanently ? " [original deleted]" : " [original moved to the trash]");
    out << std::endl;
}

}  // namespace

int PrintDryRun(const TBatchCommand& command, std::ostream& out, std::ostream& err)
{
    TRunOutputNames runNames(command.Files);
    const std::vector<std::optional<size_t>> repeats = EarlierEntriesOfSameFile(command.Files);
    size_t planned = 0;
    size_t upToDate = 0;
    size_t failed = 0;
    for (size_t index = 0; index < command.Files.size(); ++index) {
        const std::string& source = command.Files[index];
        if (repeats[index]) {
            PrintRepeatedFile(source, command.Files[*repeats[index]], err);
            continue;
        }
        try {
            const TConversionPlan plan = PlanConversion(source, command.Options, runNames);
            PrintPlan(source, plan, command.Options, out);
            ++(plan.UpToDate ? upToDate : planned);
        } catch (const std::exception& error) {
            err << BatchProgramPrefix << source << ": " << AsSentence(error.what()) << std::endl;
            ++failed;
            if (!command.KeepGoing)
                break;
        }
    }
    // The three counts need not add up to the list: repeats are left out of them, and after a
    // failure without KeepGoing the rest is never planned. Five good entries with one repeat give
    // 4 of 5.
    err << BatchProgramPrefix << "dry run: " << planned << " of " << command.Files.size()
        << " files would be converted";
    if (upToDate > 0)
        err << ", " << upToDate << " up to date";
    if (failed > 0)
        err << ", " << failed << " would fail";
    err << "; nothing was written." << std::endl;
    return failed > 0 ? ExitFailure : ExitSuccess;
}
