/*
 * Answers the output a source would get when that output is already at least as new; a missing
 * file or a failed lookup answers nothing, so the source is converted.
 */
#include "app/up_to_date.h"

#include <sys/stat.h>

#include "app/conversion_options.h"
#include "app/original_removal.h"
#include "app/output_naming.h"

std::optional<std::string> UpToDateOutput(const std::string& sourcePath, const TConversionOptions& options)
{
    if (!options.SkipExisting)
        return std::nullopt;
    const std::string output = PlainOutputPath(sourcePath, options);
    struct stat status {};
    if (::stat(output.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const std::optional<TFileIdentity> source = FileIdentityOf(sourcePath);
    const std::optional<TFileIdentity> written = FileIdentityOf(output);
    if (!source || !written)
        return std::nullopt;
    // A file whose output path leads back to itself has equal times and would otherwise pass as up
    // to date.
    const bool sameFile = source->Device == written->Device && source->Inode == written->Inode;
    if (sameFile || written->ModifiedNanoseconds < source->ModifiedNanoseconds)
        return std::nullopt;
    return output;
}
