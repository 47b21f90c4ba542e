#include "app/output_naming.h"

#include <sys/stat.h>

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

bool PathTaken(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string OutputFolder(const std::string& sourcePath)
{
    return ExtractFilePath(sourcePath);
}

std::string ChooseOutputPath(const std::string& sourcePath, const std::string& extension, bool overwrite,
                             const TRunOutputNames& runNames)
{
    const std::string folder = OutputFolder(sourcePath);
    const std::string base = BaseFileName(sourcePath);
    const std::string plain = folder + base + extension;
    if ((overwrite || !PathTaken(plain)) && !runNames.Reserved(plain, sourcePath))
        return plain;
    for (int n = FirstNumber; n <= LastNumber; ++n) {
        std::string candidate = folder + base + " (" + std::to_string(n) + ")" + extension;
        if (!PathTaken(candidate))
            return candidate;
    }
    throw EConversionError(FormatMessage(SNoFreeName, {plain}));
}
