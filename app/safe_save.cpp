#include "app/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/messages.h"
#include "platform/streams.h"

namespace {

// As the kernel limits chains of links.
constexpr int MaxLinksFollowed = 40;

[[noreturn]] void RaiseCreateError(const std::string& path, int error)
{
    throw EFCreateError(FormatMessage(SFCreateError, {ExpandFileName(path), SystemReason(error)}));
}

// The file that Path names once its links are followed; it need not exist
// (a link may point to a file not yet there).
std::string FollowLinks(const std::string& path)
{
    std::string current = path;
    for (int followed = 0; followed < MaxLinksFollowed; ++followed) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::vector<char> destination(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlink(current.c_str(), destination.data(), destination.size() - 1);
        if (length < 0)
            RaiseCreateError(path, errno);
        const std::string link(destination.data(), static_cast<size_t>(length));
        current = !link.empty() && link[0] == '/' ? link : ExtractFilePath(current) + link;
    }
    RaiseCreateError(path, ELOOP);
}

// An existing file the user may not write is theirs to protect: replacing
// it through the folder would get round its permissions.
void RefuseProtectedFile(const std::string& target, const std::string& path)
{
    if (::faccessat(AT_FDCWD, target.c_str(), F_OK, AT_EACCESS) == 0 &&
        ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        RaiseCreateError(path, errno);
}

// A replaced file keeps its permissions, and its owner and group where the
// system lets us; a new one gets the usual permissions.
void CopyOwnershipAndMode(int handle, const std::string& target)
{
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        [[maybe_unused]] const int ignored = ::fchown(handle, info.st_uid, info.st_gid);
        ::fchmod(handle, info.st_mode & 07777);
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(handle, 0666 & ~mask);
}

std::string TemporaryName(const std::string& target)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    std::string name = ExtractFilePath(target) + "." + ExtractFileName(target) + ".";
    for (int i = 0; i < 6; ++i)
        name += Letters[random() % (sizeof(Letters) - 1)];
    return name;
}

// The file being written. It starts unnamed where the file system allows,
// so that nothing outlives a killed process; otherwise it starts as a
// hidden named file that the destructor removes unless the save went
// through.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const std::string& target) : FTarget(target)
    {
        const std::string folder = ExtractFilePath(target);
        Handle = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (Handle < 0)
            OpenNamed();
    }
    ~TTemporaryFile()
    {
        if (!FPath.empty())
            ::unlink(FPath.c_str());
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    const std::string& Path() const { return FPath; }

    // Puts the complete file in place of the target.
    void ReplaceTarget()
    {
        if (FPath.empty())
            GiveName();
        if (::rename(FPath.c_str(), FTarget.c_str()) != 0)
            RaiseCreateError(FTarget, errno);
        FPath.clear();
    }

    int Handle = -1;

private:
    void OpenNamed()
    {
        for (int attempt = 0; attempt < 100 && Handle < 0; ++attempt) {
            FPath = TemporaryName(FTarget);
            Handle = ::open(FPath.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            if (Handle < 0 && errno != EEXIST) {
                FPath.clear();
                RaiseCreateError(FTarget, errno);
            }
        }
        if (Handle < 0) {
            FPath.clear();
            RaiseCreateError(FTarget, EEXIST);
        }
    }

    // Links the unnamed file into its folder under a hidden name.
    void GiveName()
    {
        const std::string handlePath = "/proc/self/fd/" + std::to_string(Handle);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = TemporaryName(FTarget);
            if (::linkat(AT_FDCWD, handlePath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                FPath = name;
                return;
            }
            if (errno != EEXIST)
                RaiseCreateError(FTarget, errno);
        }
        RaiseCreateError(FTarget, EEXIST);
    }

    std::string FTarget;
    std::string FPath;
};

}  // namespace

void SaveFileReplacing(const std::string& path, const std::function<void(TStream&)>& write)
{
    const std::string target = FollowLinks(path);
    RefuseProtectedFile(target, path);
    TTemporaryFile temporary(target);
    {
        TFileStream stream(temporary.Handle, temporary.Path().empty() ? target : temporary.Path());
        CopyOwnershipAndMode(temporary.Handle, target);
        try {
            write(stream);
        } catch (const EWriteError&) {
            const int error = stream.LastWriteError() != 0 ? stream.LastWriteError() : EIO;
            throw EWriteError(FormatMessage(SFWriteError, {ExpandFileName(path), SystemReason(error)}));
        }
        // The name is given while the file is still open: the handle closes
        // with the stream.
        temporary.ReplaceTarget();
    }
}
