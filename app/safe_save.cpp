#include "app/safe_save.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/messages.h"
#include "platform/streams.h"

namespace {

[[noreturn]] void RaiseCreateError(const std::string& path, int error)
{
    throw EFCreateError(FormatMessage(SFCreateError, {ExpandFileName(path), SystemReason(error)}));
}

// A replaced file keeps its permissions; a new one gets the usual ones.
mode_t ModeForNewFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Removes the temporary file unless the save went through.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::string& target)
    {
        std::string pattern = ExtractFilePath(target) + "." + ExtractFileName(target) + ".XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        Handle = ::mkstemp(name.data());
        if (Handle < 0)
            RaiseCreateError(target, errno);
        Path = name.data();
    }
    ~TTemporaryFile()
    {
        if (!Path.empty())
            ::unlink(Path.c_str());
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    void Keep() { Path.clear(); }

    int Handle = -1;
    std::string Path;
};

}  // namespace

void SaveFileReplacing(const std::string& path, const std::function<void(TStream&)>& write)
{
    TTemporaryFile temporary(path);
    {
        TFileStream stream(temporary.Handle, temporary.Path);
        ::fchmod(temporary.Handle, ModeForNewFile(path));
        try {
            write(stream);
        } catch (const EWriteError&) {
            const int error = stream.LastWriteError() != 0 ? stream.LastWriteError() : EIO;
            throw EWriteError(FormatMessage(SFWriteError, {ExpandFileName(path), SystemReason(error)}));
        }
    }
    if (::rename(temporary.Path.c_str(), path.c_str()) != 0)
        RaiseCreateError(path, errno);
    temporary.Keep();
}
