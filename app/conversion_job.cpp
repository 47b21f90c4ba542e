#include "app/conversion_job.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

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
constexpr const char* SNamesKeptTaken =
    "Cannot write the output of \"%s\": other programs kept taking the names chosen for it";
// Each failed attempt means a name was taken meanwhile: more than there are
// numbered names means something keeps taking them.
constexpr int MaxNamingAttempts = 128;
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

// Puts the prepared output in place under the name its turn gives it. A name
// found free is taken only while it still is: a file that another program
// makes there meanwhile is never replaced, and the next name is chosen.
std::string PutOutputInPlace(TPreparedConversion& prepared, const TConversionOptions& options,
                             const TRunOutputNames& runNames)
{
    const bool sourceMayBeReplaced = prepared.Warnings.empty();
    for (int attempt = 0; attempt < MaxNamingAttempts; ++attempt) {
        const std::string path = ChooseOutputPath(prepared.SourcePath, TargetFormatInfo(options.Format).Extension,
                                                  options.Overwrite, runNames, options.OutputFolders,
                                                  sourceMayBeReplaced);
        if (runNames.Taken(path)) {
            prepared.Output->Commit(path);
            return path;
        }
        if (prepared.Output->CommitAsNew(path))
            return path;
    }
    throw EConversionError(FormatMessage(SNamesKeptTaken, {prepared.SourcePath}));
}

// Removes the source once its output is safe, unless the output is the
// source, or the file warned: what the decoders could not read is then only
// in the source.
TOriginalRemoval RemoveSource(const TPreparedConversion& prepared, const TConversionOptions& options,
                              bool outputIsSource)
{
    if (outputIsSource || !prepared.Warnings.empty())
        return {};
    return RemoveOriginal(prepared.SourcePath, prepared.SourceIdentity, options.DeletePermanently);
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
    prepared.SourceIdentity = FileIdentityOf(sourcePath);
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

bool TPreparedConversion::OutOfSpace() const
{
    return Output && Output->OutOfSpace();
}

TConversionResult CommitConversion(TPreparedConversion& prepared, const TConversionOptions& options,
                                   TRunOutputNames* runNames)
{
    if (prepared.Failure)
        std::rethrow_exception(prepared.Failure);
    TConversionResult result;
    result.Warnings = prepared.Warnings;
    const TRunOutputNames alone;
    result.OutputPath = PutOutputInPlace(prepared, options, runNames ? *runNames : alone);
    prepared.Output.reset();
    result.NumberedToKeepSource = result.Warned() && OutputReplacesSource(prepared.SourcePath, options);
    const bool outputIsSource = SameFileUnderOneName(result.OutputPath, prepared.SourcePath);
    if (runNames)
        runNames->RecordOutput(result.OutputPath);

    if (options.DeleteOriginals && prepared.ReadBackFailure && !outputIsSource)
        throw EConversionError(FormatMessage(SOutputNotProven, {result.OutputPath, *prepared.ReadBackFailure}));
    if (options.DeleteOriginals)
        result.Original = RemoveSource(prepared, options, outputIsSource);
    return result;
}

TConversionResult ConvertFile(const std::string& sourcePath, const TConversionOptions& options,
                              TRunOutputNames* runNames)
{
    TPreparedConversion prepared = PrepareConversion(sourcePath, options);
    return CommitConversion(prepared, options, runNames);
}
