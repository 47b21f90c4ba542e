#include "app/conversion_job.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

#include "app/output_naming.h"
#include "app/output_verification.h"
#include "app/output_writers.h"
#include "app/picture_loading.h"
#include "app/run_output_names.h"
#include "app/safe_save.h"
#include "app/target_size.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "resample/lanczos_reducer.h"

namespace {

constexpr const char* SEmptyPicture = "The file holds no picture: it is 0 pixels wide or high";
constexpr const char* SOutputNotProven =
    "The output \"%s\" was written, but %s, so the original is kept";

// The picture at its own size on a white 24-bit bitmap, so transparent areas
// come out white. The reduction starts from this bitmap too, so that a
// picture looks the same reduced as at its own size.
void CopyAtOwnSize(TPicture& picture, TBitmap& output)
{
    if (!picture.Graphic()->GiveOpaquePixels(output))
        DrawOnWhite(*picture.Graphic(), output);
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
        // An empty output would pass for a converted file.
        if (picture->Width() <= 0 || picture->Height() <= 0)
            throw EConversionError(SEmptyPicture);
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

TPreparedConversion::TPreparedConversion() = default;
TPreparedConversion::TPreparedConversion(TPreparedConversion&&) noexcept = default;
TPreparedConversion& TPreparedConversion::operator=(TPreparedConversion&&) noexcept = default;
TPreparedConversion::~TPreparedConversion() = default;

TPreparedConversion PrepareConversion(const std::string& sourcePath, const TConversionOptions& options)
{
    TPreparedConversion prepared;
    prepared.SourcePath = sourcePath;
    TWarningLog warnings;
    try {
        std::unique_ptr<TBitmap> output = DecodeOutputBitmap(sourcePath, options);
        prepared.Warnings = warnings.Texts();
        CreateMappedOutputFolder(sourcePath, options.OutputFolders);
        prepared.Output = std::make_unique<TPendingFile>(MappedOutputFolder(sourcePath, options.OutputFolders));
        WriteOutput(*output, options.Format, *prepared.Output);
        // Only an original that is to be deleted needs its output proven.
        if (options.DeleteOriginals && prepared.Warnings.empty()) {
            const TWrittenPicture written{output->Width(), output->Height(),
                                          WrittenPixelsChecksum(*output, options.Format)};
            output.reset();
            prepared.ReadBackFailure = CheckWrittenOutput(prepared.Output->ReadBack(), options.Format, written);
        }
    } catch (...) {
        prepared.Failure = std::current_exception();
        prepared.Output.reset();
    }
    return prepared;
}

TConversionResult CommitConversion(TPreparedConversion& prepared, const TConversionOptions& options,
                                   TRunOutputNames* runNames)
{
    if (prepared.Failure)
        std::rethrow_exception(prepared.Failure);
    TConversionResult result;
    result.Warnings = prepared.Warnings;
    const TRunOutputNames alone;
    result.OutputPath = ChooseOutputPath(prepared.SourcePath, TargetFormatInfo(options.Format).Extension,
                                         options.Overwrite, runNames ? *runNames : alone, options.OutputFolders);
    // Decided before the output replaces the file and gives it a new identity.
    const bool outputIsSource = SameFile(result.OutputPath, prepared.SourcePath);
    prepared.Output->Commit(result.OutputPath);
    prepared.Output.reset();
    if (runNames)
        runNames->RecordOutput(result.OutputPath);

    if (options.DeleteOriginals && prepared.ReadBackFailure && !outputIsSource)
        throw EConversionError(FormatMessage(SOutputNotProven, {result.OutputPath, *prepared.ReadBackFailure}));
    if (options.DeleteOriginals)
        DeleteSource(prepared.SourcePath, outputIsSource, result);
    return result;
}

TConversionResult ConvertFile(const std::string& sourcePath, const TConversionOptions& options,
                              TRunOutputNames* runNames)
{
    TPreparedConversion prepared = PrepareConversion(sourcePath, options);
    return CommitConversion(prepared, options, runNames);
}
