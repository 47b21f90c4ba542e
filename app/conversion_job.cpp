#include "app/conversion_job.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/output_naming.h"
#include "app/output_writers.h"
#include "app/picture_loading.h"
#include "app/run_output_names.h"
#include "app/target_size.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "resample/lanczos_reducer.h"

namespace {

// The picture at its own size on a white 24-bit bitmap, so transparent areas
// come out white. The reduction starts from this bitmap too, so that a
// picture looks the same reduced as at its own size.
void CopyAtOwnSize(TPicture& picture, TBitmap& output)
{
    if (picture.Graphic()->GiveOpaquePixels(output))
        return;
    output.SetPixelFormat(pf24bit);
    output.SetWidth(picture.Width());
    output.SetHeight(picture.Height());
    output.Canvas().Draw(0, 0, *picture.Graphic());
}

// Whether two paths name the same file, as the file system sees it.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat infoA {}, infoB {};
    return ::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0 && infoA.st_dev == infoB.st_dev &&
           infoA.st_ino == infoB.st_ino;
}

// The decoded picture as the 24-bit bitmap the writers take, reduced when
// the options ask for a smaller size.
std::unique_ptr<TBitmap> DecodeOutputBitmap(const std::string& sourcePath, const TConversionOptions& options)
{
    // Decoders that can decode at a smaller scale ask for the target size
    // first; it comes from the picture's own size, not the scaled one.
    std::optional<TImageSize> plannedSize;
    const auto reducedSizeFor = [&](TImageSize own) {
        plannedSize = TargetSize(own, options);
        return NeedsReduction(own, *plannedSize) ? *plannedSize : own;
    };
    auto composed = std::make_unique<TBitmap>();
    {
        std::unique_ptr<TPicture> picture = LoadPicture(sourcePath, reducedSizeFor);
        CopyAtOwnSize(*picture, *composed);
    }
    const TImageSize sourceSize{composed->Width(), composed->Height()};
    const TImageSize targetSize = plannedSize.value_or(TargetSize(sourceSize, options));
    if (!NeedsReduction(sourceSize, targetSize))
        return composed;
    auto reduced = std::make_unique<TBitmap>();
    reduced->SetPixelFormat(pf24bit);
    reduced->SetSize(targetSize.Width, targetSize.Height);
    ReduceWithLanczos3(*composed, *reduced);
    return reduced;
}

// Deletes the source once its output is safe, unless the file warned: what
// the decoders could not read is then only in the source.
void DeleteSource(const std::string& sourcePath, bool outputIsSource, TConversionResult& result)
{
    if (outputIsSource || result.Warned())
        return;
    if (::unlink(sourcePath.c_str()) == 0)
        result.SourceDeleted = true;
    else
        result.DeleteFailure = SystemReason(errno);
}

}  // namespace

TConversionResult ConvertFile(const std::string& sourcePath, const TConversionOptions& options,
                              TRunOutputNames* runNames)
{
    TConversionResult result;
    TWarningLog warnings;
    const std::unique_ptr<TBitmap> output = DecodeOutputBitmap(sourcePath, options);
    result.Warnings = warnings.Texts();

    const TRunOutputNames alone;
    result.OutputPath = ChooseOutputPath(sourcePath, TargetFormatInfo(options.Format).Extension, options.Overwrite,
                                         runNames ? *runNames : alone);
    // Decided before the save replaces the file and gives it a new identity.
    const bool outputIsSource = SameFile(result.OutputPath, sourcePath);
    WriteOutput(*output, options.Format, result.OutputPath);
    if (runNames)
        runNames->RecordOutput(result.OutputPath);

    if (options.DeleteOriginals)
        DeleteSource(sourcePath, outputIsSource, result);
    return result;
}
