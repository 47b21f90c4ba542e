/*
 * Works out one file's output path, size and deletion while leaving the disk as it is.
 * PlanConversion first makes sure the source would still be there, then looks for an up-to-date
 * output, and only then picks a decoder class, a size and a name. What it decides goes into
 * runNames, which the next file's plan reads, so files must be planned in run order.
 */
#include "app/conversion_plan.h"

#include <cerrno>

#include "app/header_size.h"
#include "app/output_naming.h"
#include "app/picture_loading.h"
#include "app/run_output_names.h"
#include "app/target_size.h"
#include "app/up_to_date.h"
#include "platform/messages.h"
#include "platform/streams.h"

namespace {

// Raises what opening the source in a real run would raise, with the
// earlier files' planned deletions done.
void CheckSourceOpens(const std::string& sourcePath, const TRunOutputNames& runNames)
{
    // A planned deletion leaves the file on disk, where opening it would still succeed. The names
    // are therefore asked first, and the error carries the reason for a missing file.
    if (!runNames.Taken(sourcePath))
        throw EFOpenError(FormatMessage(SFOpenError, {ExpandFileName(sourcePath), SystemReason(ENOENT)}));
    TFileStream source(sourcePath, TFileStream::fmOpenRead);
}

std::optional<TImageSize> PlannedSize(const std::string& sourcePath, TGraphicClass decoderClass,
                                      const TConversionOptions& options)
{
    const std::optional<TImageSize> own = PictureSizeFromHeader(sourcePath, decoderClass);
    // A header that gives no size is no error: the plan just goes without one.
    if (!own)
        return std::nullopt;
    const TImageSize target = TargetSize(*own, options);
    return NeedsReduction(*own, target, options) ? target : *own;
}

}  // namespace

TConversionPlan PlanConversion(const std::string& sourcePath, const TConversionOptions& options,
                               TRunOutputNames& runNames)
{
    CheckSourceOpens(sourcePath, runNames);
    TConversionPlan plan;
    // Returning here also means that the source of an up-to-date file is not planned for deletion,
    // even with DeleteOriginals set.
    if (const std::optional<std::string> existing = UpToDateOutput(sourcePath, options)) {
        plan.OutputPath = *existing;
        plan.UpToDate = true;
        runNames.PlanOutput(plan.OutputPath);
        return plan;
    }
    const TGraphicClass decoderClass = DecoderClassFor(sourcePath);
    if (options.ChangeResolution)
        plan.TargetSize = PlannedSize(sourcePath, decoderClass, options);
    plan.OutputPath = ChooseOutputPath(sourcePath, OutputEndingFor(options), options.Overwrite,
                                       runNames, options.OutputFolders);
    // When the output lands on the source itself, as a JPEG converted to JPEG in place may,
    // deleting the source would delete the result.
    plan.SourceDeleted = options.DeleteOriginals && !SameFile(plan.OutputPath, sourcePath);
    runNames.PlanOutput(plan.OutputPath);
    if (plan.SourceDeleted)
        runNames.PlanDeletion(sourcePath);
    return plan;
}
