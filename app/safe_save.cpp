#include "app/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <string>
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

// Short, so that an output name as long as the system allows still has a
// temporary name beside it.
std::string TemporaryName(const std::string& folder)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    std::string name = folder + ".zavoruvor-";
    for (int i = 0; i < 6; ++i)
        name += Letters[random() % (sizeof(Letters) - 1)];
    return name;
}

bool IsOutOfSpace(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

void RaiseUnlessSynced(const std::string& folder, const std::string& path)
{
    if (const int error = SyncFolder(folder); error != 0)
        throw EWriteError(FormatMessage(SFWriteError, {ExpandFileName(path), SystemReason(error)}));
}

// Renames From to To unless To exists, in one step; where the file system
// cannot (EINVAL), a hard link does the same.
int RenameAsNew(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

// The file being written. It starts unnamed where the file system allows;
// otherwise as a hidden named file that the destructor removes unless it was
// committed. Opened for reading too, so that it can be copied to another
// file system when its target lies there.
struct TPendingFile::TState {
    std::string Folder;
    int Handle = -1;
    std::string NamedPath;  // while the file has a name of its own
    int CreateError = 0;
    int WriteError = 0;

    void OpenNamed()
    {
        for (int attempt = 0; attempt < 100 && Handle < 0; ++attempt) {
            NamedPath = TemporaryName(Folder);
            Handle = ::open(NamedPath.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
            if (Handle < 0 && errno != EEXIST)
                break;
        }
        if (Handle < 0) {
            CreateError = errno;
            NamedPath.clear();
        }
    }

    // Links the unnamed file into Target's folder under a hidden name; an
    // empty name and the reason when the system refuses.
    std::string GiveName(const std::string& target, int& error)
    {
        error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            const std::string name = TemporaryName(ExtractFilePath(target));
            error = LinkUnnamed(name);
            if (error == 0)
                return name;
        }
        return {};
    }

    int LinkUnnamed(const std::string& name) const
    {
        const std::string handlePath = "/proc/self/fd/" + std::to_string(Handle);
        return ::linkat(AT_FDCWD, handlePath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }

    // Gives the file the name Path unless it is taken; the reason otherwise.
    int PlaceAsNew(const std::string& path)
    {
        const int error = NamedPath.empty() ? LinkUnnamed(path) : RenameAsNew(NamedPath, path);
        if (error == 0)
            NamedPath.clear();
        return error;
    }

    void RaiseKeptFailure(const std::string& path) const
    {
        if (CreateError != 0)
            RaiseCreateError(path, CreateError);
        if (WriteError != 0)
            throw EWriteError(FormatMessage(SFWriteError, {ExpandFileName(path), SystemReason(WriteError)}));
    }

    // The bytes written so far, into Stream.
    void CopyTo(TStream& stream) const
    {
        std::vector<uint8_t> buffer(1 << 16);
        off_t offset = 0;
        for (;;) {
            const ssize_t count = ::pread(Handle, buffer.data(), buffer.size(), offset);
            if (count < 0)
                throw EReadError(SReadError);
            if (count == 0)
                return;
            stream.WriteBuffer(buffer.data(), static_cast<size_t>(count));
            offset += count;
        }
    }
};

TPendingFile::TPendingFile(const std::string& folder) : FState(std::make_unique<TState>())
{
    FState->Folder = folder;
    FState->Handle = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (FState->Handle < 0)
        FState->OpenNamed();
}

TPendingFile::~TPendingFile()
{
    if (!FState->NamedPath.empty())
        ::unlink(FState->NamedPath.c_str());
    if (FState->Handle >= 0)
        ::close(FState->Handle);
}

void TPendingFile::Write(const std::function<void(TStream&)>& write)
{
    if (FState->Handle < 0)
        return;
    {
        // The stream borrows the handle: the file stays open until committed.
        TFileStream stream(::dup(FState->Handle), FState->Folder + "output");
        try {
            write(stream);
        } catch (const EWriteError&) {
            FState->WriteError = stream.LastWriteError() != 0 ? stream.LastWriteError() : EIO;
        }
    }
    if (FState->WriteError == 0 && ::fsync(FState->Handle) != 0)
        FState->WriteError = errno;
}

std::vector<uint8_t> TPendingFile::ReadBack() const
{
    TMemoryStream bytes;
    if (FState->Handle >= 0 && FState->WriteError == 0)
        FState->CopyTo(bytes);
    return bytes.TakeData();
}

bool TPendingFile::OutOfSpace() const
{
    return IsOutOfSpace(FState->CreateError) || IsOutOfSpace(FState->WriteError);
}

void TPendingFile::Commit(const std::string& path)
{
    const std::string target = FollowLinks(path);
    RefuseProtectedFile(target, path);
    FState->RaiseKeptFailure(path);
    CopyOwnershipAndMode(FState->Handle, target);
    int error = 0;
    const std::string named = FState->NamedPath.empty() ? FState->GiveName(target, error) : FState->NamedPath;
    if (!named.empty() && ::rename(named.c_str(), target.c_str()) != 0) {
        error = errno;
        if (named != FState->NamedPath)
            ::unlink(named.c_str());
    }
    if (error == EXDEV) {
        // The target lies on another file system (a link points there): the
        // bytes are copied to a file beside it instead.
        TPendingFile copy(ExtractFilePath(target));
        copy.Write([this](TStream& stream) { FState->CopyTo(stream); });
        copy.Commit(path);
        return;
    }
    if (error != 0)
        RaiseCreateError(path, error);
    FState->NamedPath.clear();
    RaiseUnlessSynced(ExtractFilePath(target), path);
}

bool TPendingFile::CommitAsNew(const std::string& path)
{
    FState->RaiseKeptFailure(path);
    CopyOwnershipAndMode(FState->Handle, path);
    const int error = FState->PlaceAsNew(path);
    if (error == EEXIST)
        return false;
    if (error != 0)
        RaiseCreateError(path, error);
    RaiseUnlessSynced(ExtractFilePath(path), path);
    return true;
}

int SyncFolder(const std::string& folder)
{
    const int handle = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return errno;
    const int result = ::fsync(handle);
    const int error = errno;
    ::close(handle);
    // File systems that cannot sync a folder keep their names in order themselves.
    return result == 0 || error == EINVAL || error == EROFS ? 0 : error;
}

void SaveFileReplacing(const std::string& path, const std::function<void(TStream&)>& write)
{
    const std::string target = FollowLinks(path);
    RefuseProtectedFile(target, path);
    TPendingFile pending(ExtractFilePath(target));
    pending.Write(write);
    pending.Commit(path);
}
