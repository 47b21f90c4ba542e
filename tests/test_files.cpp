/*
 * Sets up disk conditions for tests and undoes them again: temporary folders, folders that refuse
 * writes, a small tmpfs and a child process without root rights. Constructors make the change and
 * destructors reverse it, and a refused mount or protection is recorded in a flag instead of
 * thrown. TSmallDisk mounts over a TTemporaryFolder it owns.
 */
#include "tests/test_files.h"

#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool SetImmutable(const std::string& folder, bool on)
{
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (handle < 0)
        return false;
    // The current flags are read first and only the immutable bit is changed, so the folder's
    // other attributes survive.
    int flags = 0;
    bool done = ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(handle);
    return done;
}

}  // namespace

TUnwritableFolder::TUnwritableFolder(const std::string& folder) : FFolder(folder)
{
    if (::geteuid() == 0)
        FActive = FImmutable = SetImmutable(folder, true);
    else
        FActive = ::chmod(folder.c_str(), 0555) == 0;
}

TUnwritableFolder::~TUnwritableFolder()
{
    if (FImmutable)
        SetImmutable(FFolder, false);
    else if (FActive)
        ::chmod(FFolder.c_str(), 0755);
}

TTemporaryFolder::TTemporaryFolder()
{
    // mkdtemp replaces the six X characters in place, so it needs this writable string, which then
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "zavoruvor-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    FPath = pattern;
}

TTemporaryFolder::~TTemporaryFolder()
{
    std::error_code ignored;
    // A test may have left the folder without write permission, which would stop an ordinary user
    // from emptying it. The error code keeps the destructor from throwing.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(FPath, ignored);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so sorting lets tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

int RunAsOrdinaryUser(const std::string& folder, const std::function<int()>& body)
{
    constexpr uid_t Nobody = 65534;
    ::chmod(folder.c_str(), 01777);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(CannotSwitchUser);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which no exit status (0 to 255) can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TSmallDisk::TSmallDisk(const std::string& size)
{
    FMounted = ::mount("tmpfs", FFolder.Path().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

TSmallDisk::~TSmallDisk()
{
    // Detaching works even while files are still open. It runs before the member FFolder is
    // destroyed, so the mount is gone when the folder is removed.
    if (FMounted)
        ::umount2(FFolder.Path().c_str(), MNT_DETACH);
}
