#include "app/conversion_job.h"

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "app/output_naming.h"
#include "app/output_writers.h"
#include "app/picture_loading.h"
#include "app/target_size.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/picture.h"

namespace {

// The picture at its own size on a white 24-bit bitmap, so transparent areas
// come out white.
void CopyAtOwnSize(const TPicture& picture, TBitmap& output)
{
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

}  // namespace

TConversionResult ConvertFile(const std::string& sourcePath, const TConversionOptions& options)
{
    std::unique_ptr<TPicture> picture = LoadPicture(sourcePath);
    const TImageSize sourceSize{picture->Width(), picture->Height()};
    const TImageSize targetSize = TargetSize(sourceSize, options);

    TBitmap output;
    output.SetPixelFormat(pf24bit);
    // The Lanczos reduction joins here; until it does, every picture keeps its
    // own size.
    (void)targetSize;
    CopyAtOwnSize(*picture, output);
    picture.reset();

    TConversionResult result;
    result.OutputPath = ChooseOutputPath(sourcePath, TargetFormatInfo(options.Format).Extension, options.Overwrite);
    // Decided before the save replaces the file and gives it a new identity.
    const bool outputIsSource = SameFile(result.OutputPath, sourcePath);
    WriteOutput(output, options.Format, result.OutputPath);

    if (options.DeleteOriginals && !outputIsSource)
        result.SourceDeleted = ::unlink(sourcePath.c_str()) == 0;
    return result;
}
