/*
 * Builds an output's path from the mapped folder, the source's base name and the ending.
 * ChooseOutputPath asks the run's names whether the plain path may be used and otherwise tries
 * numbered ones; OutputReplacesSource compares that same plain path with the source. A path is
 * only chosen here, so it is free just as far as TRunOutputNames knew when asked.
 */
#include "app/output_naming.h"

#include "app/conversion_options.h"
#include "platform/file_names.h"

namespace {

constexpr const char* SNoFreeName =
    "Cannot write \"%s\": that name and the numbered names up to (100) are all taken";
constexpr int FirstNumber = 2;
constexpr int LastNumber = 100;

}  // namespace

std::string BaseFileName(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    return name.substr(0, name.size() - ExtractFileExt(name).size());
}

namespace {

std::string PlainOutputPath(const std::string& sourcePath, const TOutputEnding& ending,
                            const TOutputFolderMap& folders)
{
    return MappedOutputFolder(sourcePath, folders) + BaseFileName(sourcePath) + ending.Suffix + ending.Extension;
}

}  // namespace

TOutputEnding OutputEndingFor(const TConversionOptions& options)
{
    return {TargetFormatInfo(options.Format).Extension, options.Suffix};
}

std::string PlainOutputPath(const std::string& sourcePath, const TConversionOptions& options)
{
    return PlainOutputPath(sourcePath, OutputEndingFor(options), options.OutputFolders);
}

std::string ChooseOutputPath(const std::string& sourcePath, const TOutputEnding& ending, bool overwrite,
                             const TRunOutputNames& runNames, const TOutputFolderMap& folders,
                             bool sourceMayBeReplaced)
{
    const std::string folder = MappedOutputFolder(sourcePath, folders);
    const std::string base = BaseFileName(sourcePath) + ending.Suffix;
    const std::string plain = PlainOutputPath(sourcePath, ending, folders);
    // Overwrite lifts only the Taken test: a reserved plain name leads to numbering even with
    // Overwrite on.
    if ((overwrite || !runNames.Taken(plain)) && !runNames.Reserved(plain, sourcePath, sourceMayBeReplaced))
        return plain;
    for (int n = FirstNumber; n <= LastNumber; ++n) {
        // The number goes between suffix and extension: source "a.jpg" with suffix "-s" and
        // extension ".png" tries "a-s.png", then "a-s (2).png". Overwrite plays no part here, so a
        // numbered name that is taken is passed over.
        std::string candidate = folder + base + " (" + std::to_string(n) + ")" + ending.Extension;
        if (!runNames.Taken(candidate))
            return candidate;
    }
    throw EConversionError(FormatMessage(SNoFreeName, {plain}));
}

bool OutputReplacesSource(const std::string& sourcePath, const TConversionOptions& options)
{
    return options.Overwrite &&
           SameFileUnderOneName(PlainOutputPath(sourcePath, options), sourcePath);
}
