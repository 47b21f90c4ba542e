#include "app/conversion_job.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/metadata_embedding.h"
#include "app/output_naming.h"
#include "app/output_rows.h"
#include "app/output_verification.h"
#include "app/output_writers.h"
#include "app/picture_loading.h"
#include "app/picture_metadata.h"
#include "app/run_output_names.h"
#include "app/safe_save.h"
#include "app/target_size.h"
#include "app/up_to_date.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/conversion_notes.h"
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
constexpr const char* SDateNotKept = "The output's modification time cannot be set to the source's: %s";
constexpr const char* NMetadataNotKept = "metadata not kept: %s holds none";
constexpr const char* NMetadataNotWritten = "metadata not kept: it is not written into %s outputs";
constexpr const char* NOwnSizeKept = "converted at its own size, which is no larger than the size asked";
constexpr long long NanosecondsPerSecond = 1000000000;

// The picture at its own size on a white 24-bit bitmap, so transparent areas
// come out white; with KeepAlpha a picture with transparency comes onto a
// transparent 32-bit bitmap with alpha instead. The reduction starts from
// this bitmap too, so that a picture looks the same reduced as at its own size.
void CopyAtOwnSize(TPicture& picture, TBitmap& output, bool keepAlpha)
{
    // Drawn on white first even when alpha is kept: only pictures that paint
    // through the canvas say whether anything showed through, and metafiles
    // paint the bitmap directly, so a transparent start would leave them clear.
    if (picture.Graphic()->GiveOpaquePixels(output) || !DrawOnWhite(*picture.Graphic(), output))
        return;
    if (keepAlpha)
        DrawKeepingAlpha(*picture.Graphic(), output);
    else
        NoteConversion(STransparencyOverWhite);
}

// An empty bitmap of Source's layout, 24 bits or 32 with alpha.
std::unique_ptr<TBitmap> BitmapLike(const TBitmap& source, TImageSize size)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(source.HasAlpha() ? pf32bit : pf24bit);
    bitmap->SetAlphaFormat(source.AlphaFormat());
    bitmap->SetSize(size.Width, size.Height);
    return bitmap;
}

// The output as the bitmap the writers take, or, for a picture handed over
// row by row at its own size to a target that takes rows, already encoded.
struct TDecodedOutput {
    std::unique_ptr<TBitmap> Bitmap;
    std::optional<TEncodedOutput> Encoded;
    TImageSize Size;
    bool TurnedUpright = false;  // by the source's EXIF orientation
};

// The sizes of one conversion: decoders that can decode at a smaller scale
// ask for the target size first, and it comes from the picture's own size,
// not the scaled one.
class TSizePlanning {
public:
    explicit TSizePlanning(const TConversionOptions& options) : FOptions(options) {}

    TImageSize ReducedSizeFor(TImageSize own)
    {
        FOwnSize = own;
        FPlannedSize = TargetSize(own, FOptions);
        return NeedsReduction(own, *FPlannedSize, FOptions) ? *FPlannedSize : own;
    }

    // For the picture as decoded; notes when the options' size is not
    // smaller than the picture's own (decoded at a smaller scale, the
    // picture was reduced all the same).
    TReductionPlan PlanReduction(TImageSize decoded) const
    {
        const TImageSize target = FPlannedSize.value_or(TargetSize(decoded, FOptions));
        if (FOptions.ChangeResolution && !NeedsReduction(FOwnSize.value_or(decoded), target, FOptions))
            NoteConversion(NOwnSizeKept);
        const bool reduce = NeedsReduction(decoded, target, FOptions);
        return {reduce ? target : decoded, reduce, FOptions.HelperThreads};
    }

private:
    const TConversionOptions& FOptions;
    std::optional<TImageSize> FOwnSize;
    std::optional<TImageSize> FPlannedSize;
};

void CheckNotEmpty(TImageSize size)
{
    // An empty output would pass for a converted file.
    if (size.Width <= 0 || size.Height <= 0)
        throw EConversionError(SEmptyPicture);
}

// The picture loaded whole, as the 24-bit bitmap the writers take (32-bit
// with kept alpha), reduced when the plan says so. The picture is let go
// before reducing.
std::unique_ptr<TBitmap> OutputOfWholePicture(std::unique_ptr<TPicture> picture, bool keepAlpha,
                                              const TSizePlanning& sizes)
{
    CheckNotEmpty({picture->Width(), picture->Height()});
    auto bitmap = std::make_unique<TBitmap>();
    CopyAtOwnSize(*picture, *bitmap, keepAlpha);
    picture.reset();
    const TReductionPlan plan = sizes.PlanReduction({bitmap->Width(), bitmap->Height()});
    if (!plan.Reduce)
        return bitmap;
    std::unique_ptr<TBitmap> reduced = BitmapLike(*bitmap, plan.Target);
    ReduceWithLanczos3(*bitmap, *reduced, plan.Helpers);
    return reduced;
}

// The decoded picture as the bitmap the writers take, reduced when the
// options ask for a smaller size. Readers that decode in row order hand
// their rows straight to the output, so the picture is never held whole;
// kept transparency needs it whole.
TDecodedOutput DecodeOutput(const std::string& sourcePath, const TConversionOptions& options)
{
    TSizePlanning sizes(options);
    TOutputRows rows([&](TImageSize decoded) { return sizes.PlanReduction(decoded); },
                     [&](TImageSize size) { return RowEncoderFor(options.Format, options.Encoder, size); });
    const bool keepAlpha = KeepsTransparency(options);
    std::unique_ptr<TPicture> picture =
        LoadPicture(sourcePath, [&](TImageSize own) { return sizes.ReducedSizeFor(own); }, keepAlpha,
                    keepAlpha ? nullptr : &rows, options.HelperThreads);
    TDecodedOutput decoded;
    decoded.TurnedUpright = TurnedUprightByDecoder(*picture->Graphic());
    if (rows.Started()) {
        CheckNotEmpty(rows.SourceSize());
        if (rows.Encoded()) {
            decoded.Encoded = rows.TakeEncoded();
            decoded.Size = rows.SourceSize();
            return decoded;
        }
        decoded.Bitmap = rows.TakeBitmap();
    } else {
        decoded.Bitmap = OutputOfWholePicture(std::move(picture), keepAlpha, sizes);
    }
    decoded.Size = {decoded.Bitmap->Width(), decoded.Bitmap->Height()};
    return decoded;
}

void WriteDecodedOutput(TDecodedOutput& decoded, const TConversionOptions& options, const TPictureMetadata& metadata,
                        TPendingFile& file)
{
    if (decoded.Encoded)
        WriteEncodedOutput(std::move(decoded.Encoded->Bytes), options.Format, metadata, file, decoded.Size);
    else
        WriteOutput(*decoded.Bitmap, options.Format, metadata, file, options.Encoder);
}

// The source's metadata that the output is to carry: none when stripping;
// a target without room for it gets a note instead.
TPictureMetadata MetadataToCarry(const std::string& sourcePath, const TConversionOptions& options,
                                 bool turnedUpright)
{
    if (options.StripMetadata)
        return {};
    TPictureMetadata metadata = ReadPictureMetadata(sourcePath);
    if (!metadata.Empty() && !HoldsMetadata(options.Format)) {
        const char* note = options.Format == TTargetFormat::Avif ? NMetadataNotWritten : NMetadataNotKept;
        NoteConversion(FormatMessage(note, {TargetFormatInfo(options.Format).Name}));
        return {};
    }
    if (turnedUpright)
        MarkUpright(metadata);
    return metadata;
}

// Sets the output's modification time to the source's as it was read; why
// that failed, or nothing.
std::optional<std::string> KeepSourceDate(const std::string& outputPath, const TFileIdentity& source)
{
    const long long seconds = source.ModifiedNanoseconds / NanosecondsPerSecond -
                              (source.ModifiedNanoseconds % NanosecondsPerSecond < 0 ? 1 : 0);
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(seconds),
                                static_cast<long>(source.ModifiedNanoseconds - seconds * NanosecondsPerSecond)}};
    if (::utimensat(AT_FDCWD, outputPath.c_str(), times, 0) != 0)
        return SystemReason(errno);
    return std::nullopt;
}

uint64_t FileSize(const std::string& path)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// Puts the prepared output in place under the name its turn gives it. A name
// found free is taken only while it still is: a file that another program
// makes there meanwhile is never replaced, and the next name is chosen.
std::string PutOutputInPlace(TPreparedConversion& prepared, const TConversionOptions& options,
                             const TRunOutputNames& runNames)
{
    const bool sourceMayBeReplaced = prepared.Warnings.empty();
    for (int attempt = 0; attempt < MaxNamingAttempts; ++attempt) {
        const std::string path = ChooseOutputPath(prepared.SourcePath, OutputEndingFor(options),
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
                              bool outputIsSource, bool warned)
{
    if (outputIsSource || warned)
        return {};
    return RemoveOriginal(prepared.SourcePath, prepared.SourceIdentity, options.DeletePermanently);
}

// The file's existing output stands; the original stays, as nothing proves
// that output holds it.
TConversionResult LeftUpToDate(const TPreparedConversion& prepared, TRunOutputNames* runNames)
{
    TConversionResult result;
    result.OutputPath = *prepared.UpToDateOutput;
    result.UpToDate = true;
    result.SourceBytes = prepared.SourceIdentity ? static_cast<uint64_t>(prepared.SourceIdentity->Size) : 0;
    result.OutputBytes = FileSize(result.OutputPath);
    if (runNames)
        runNames->RecordOutput(result.OutputPath);
    return result;
}

}  // namespace

TPreparedConversion::TPreparedConversion() = default;
TPreparedConversion::TPreparedConversion(TPreparedConversion&&) noexcept = default;
TPreparedConversion& TPreparedConversion::operator=(TPreparedConversion&&) noexcept = default;
TPreparedConversion::~TPreparedConversion() = default;

TPreparedConversion PrepareConversion(const std::string& sourcePath, const TConversionOptions& options)
{
    const auto start = std::chrono::steady_clock::now();
    TPreparedConversion prepared;
    prepared.SourcePath = sourcePath;
    prepared.SourceIdentity = FileIdentityOf(sourcePath);
    prepared.UpToDateOutput = UpToDateOutput(sourcePath, options);
    if (prepared.UpToDateOutput)
        return prepared;
    TWarningLog warnings;
    TNoteLog notes;
    try {
        TDecodedOutput decoded = DecodeOutput(sourcePath, options);
        const TPictureMetadata metadata = MetadataToCarry(sourcePath, options, decoded.TurnedUpright);
        CreateMappedOutputFolder(sourcePath, options.OutputFolders);
        prepared.Output = std::make_unique<TPendingFile>(MappedOutputFolder(sourcePath, options.OutputFolders));
        WriteDecodedOutput(decoded, options, metadata, *prepared.Output);
        prepared.Warnings = warnings.Texts();
        // Only an original that is to be deleted needs its output proven;
        // outputs encoded row by row bring the checksum of their pixels.
        if (options.DeleteOriginals && prepared.Warnings.empty()) {
            const TWrittenPicture written{
                decoded.Size.Width, decoded.Size.Height,
                decoded.Bitmap ? WrittenPixelsChecksum(*decoded.Bitmap, options.Format, options.Encoder)
                               : decoded.Encoded->PixelChecksum,
                OrientationOf(metadata)};
            decoded.Bitmap.reset();
            prepared.ReadBackFailure = CheckWrittenOutput(prepared.Output->ReadBack(), options.Format, written);
        }
    } catch (...) {
        prepared.Failure = std::current_exception();
        prepared.Output.reset();
    }
    prepared.Notes = notes.Texts();
    prepared.PreparingTime = std::chrono::steady_clock::now() - start;
    return prepared;
}

bool TPreparedConversion::OutOfSpace() const
{
    return Output && Output->OutOfSpace();
}

bool TPreparedConversion::UpToDateChanged(const TConversionOptions& options) const
{
    return UpToDateOutput != ::UpToDateOutput(SourcePath, options);
}

TConversionResult CommitConversion(TPreparedConversion& prepared, const TConversionOptions& options,
                                   TRunOutputNames* runNames)
{
    if (prepared.Failure)
        std::rethrow_exception(prepared.Failure);
    if (prepared.UpToDateOutput)
        return LeftUpToDate(prepared, runNames);
    TConversionResult result;
    result.Warnings = prepared.Warnings;
    result.Notes = prepared.Notes;
    const TRunOutputNames alone;
    result.OutputPath = PutOutputInPlace(prepared, options, runNames ? *runNames : alone);
    prepared.Output.reset();
    result.NumberedToKeepSource = result.Warned() && OutputReplacesSource(prepared.SourcePath, options);
    result.SourceBytes = prepared.SourceIdentity ? static_cast<uint64_t>(prepared.SourceIdentity->Size) : 0;
    result.OutputBytes = FileSize(result.OutputPath);
    if (options.KeepDates && prepared.SourceIdentity)
        if (const auto reason = KeepSourceDate(result.OutputPath, *prepared.SourceIdentity))
            result.Warnings.push_back(FormatMessage(SDateNotKept, {*reason}));
    const bool outputIsSource = SameFileUnderOneName(result.OutputPath, prepared.SourcePath);
    if (runNames)
        runNames->RecordOutput(result.OutputPath);

    if (options.DeleteOriginals && prepared.ReadBackFailure && !outputIsSource)
        throw EConversionError(FormatMessage(SOutputNotProven, {result.OutputPath, *prepared.ReadBackFailure}));
    if (options.DeleteOriginals)
        result.Original = RemoveSource(prepared, options, outputIsSource, result.Warned());
    return result;
}

TConversionResult ConvertFile(const std::string& sourcePath, const TConversionOptions& options,
                              TRunOutputNames* runNames)
{
    TPreparedConversion prepared = PrepareConversion(sourcePath, options);
    return CommitConversion(prepared, options, runNames);
}
