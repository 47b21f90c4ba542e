/*
 * Moves bytes to and from disk files and memory buffers through one abstract stream. The base
 * class builds its size, remaining-bytes and exact-count calls on the virtual Read, Write and
 * Seek, so a short transfer becomes an exception in ReadBuffer or WriteBuffer while Read and Write
 * themselves just answer a smaller count. A file stream owns its handle from construction to
 * destruction; a memory stream keeps a vector and a position that may lie past its end. Loading
 * and saving a memory stream goes through these same calls.
 */
#include "platform/streams.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exceptions.h"
#include "platform/messages.h"

// Measures by seeking to the end and back, so the position is unchanged afterwards, but only on a
// stream that can seek.
int64_t TStream::Size()
{
    const int64_t here = Seek(0, soCurrent);
    const int64_t end = Seek(0, soEnd);
    Seek(here, soBeginning);
    return end;
}

// A position may lie past the end: at 30 in a stream of 20 bytes the difference is -10 and the
// answer 0.
int64_t TStream::Remaining()
{
    const int64_t rest = Size() - Position();
    return rest > 0 ? rest : 0;
}

void TStream::ReadBuffer(void* buffer, size_t count)
{
    // A count of 0 never reaches Read, so an empty vector's null data pointer is acceptable here.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* buffer, size_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError(SWriteError);
}

// Dots are resolved in the text alone, without following symbolic links: "a/../b" becomes "b"
// under the current directory. On failure the name comes back as given.
std::string ExpandFileName(const std::string& fileName)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(fileName, error);
    return error ? fileName : absolute.lexically_normal().string();
}

namespace {

[[noreturn]] void RaiseFileError(bool creating, const std::string& fileName, const std::string& reason)
{
    const std::string message = FormatMessage(creating ? SFCreateError : SFOpenError,
                                              {ExpandFileName(fileName), reason});
    if (creating)
        throw EFCreateError(message);
    throw EFOpenError(message);
}

}  // namespace

std::string SystemReason(int error)
{
    std::string reason = std::strerror(error);
    if (!reason.empty() && reason.back() != '.')
        reason += '.';
    return reason;
}

TFileStream::TFileStream(const std::string& fileName, TMode mode) : FFileName(fileName)
{
    const bool creating = mode == fmCreate;
    const int flags = creating ? (O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC) : (O_RDONLY | O_CLOEXEC);
    FHandle = ::open(fileName.c_str(), flags, 0666);
    if (FHandle < 0)
        RaiseFileError(creating, fileName, SystemReason(errno));
    if (!creating) {
        struct stat info {};
        // Opening a directory read-only succeeds on Linux and only reading it fails, so it is
        // refused here. The handle is closed by hand because a constructor that throws never gets
        // its destructor run.
        if (::fstat(FHandle, &info) == 0 && S_ISDIR(info.st_mode)) {
            ::close(FHandle);
            RaiseFileError(false, fileName, SIsADirectory);
        }
        // Advisory shared lock: writers that honour locks are kept out while
        // we read. Linux has no mandatory share modes, so this is the most the
        // system allows.
        if (::flock(FHandle, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(FHandle);
            // Only a conflicting lock refuses the file; where flock fails for another reason,
            // reading goes on without a lock.
            RaiseFileError(false, fileName, SFileLocked);
        }
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

size_t TFileStream::Read(void* buffer, size_t count)
{
    size_t done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    // The system may deliver fewer bytes than asked, as pipes do, so reading repeats until the
    // count is met or the file ends. A signal's interruption is retried, not reported.
    while (done < count) {
        const ssize_t got = ::read(FHandle, bytes + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EReadError(SReadError);
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t TFileStream::Write(const void* buffer, size_t count)
{
    size_t done = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const ssize_t put = ::write(FHandle, bytes + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write that answers 0 sets no errno, so it is recorded as a full disk. The caller
            // sees the short count; a later successful write does not reset the number.
            FLastWriteError = put < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(put);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // Indexed by TSeekOrigin, so the order must match that enum.
    static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const off_t position = ::lseek(FHandle, static_cast<off_t>(offset), whence[origin]);
    if (position < 0)
        throw EStreamError(SSeekError);
    return position;
}

int64_t TFileStream::Size()
{
    struct stat info {};
    if (::fstat(FHandle, &info) != 0)
        return TStream::Size();
    return info.st_size;
}

size_t TMemoryStream::Read(void* buffer, size_t count)
{
    // An empty read may come with no buffer at all (an empty vector's data).
    if (count == 0 || FPosition >= FData.size())
        return 0;
    const size_t available = std::min(count, FData.size() - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, available);
    FPosition += available;
    return available;
}

size_t TMemoryStream::Write(const void* buffer, size_t count)
{
    if (count == 0)
        return 0;
    // After a seek past the end, resize fills the gap with zeros: writing 2 bytes at position 10
    // of a 4-byte stream gives 12 bytes, of which 4 to 9 are 0.
    if (FPosition + count > FData.size())
        FData.resize(FPosition + count);
    std::memcpy(FData.data() + FPosition, buffer, count);
    FPosition += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0
                       : origin == soCurrent   ? static_cast<int64_t>(FPosition)
                                               : static_cast<int64_t>(FData.size());
    // Both bounds are tested without overflowing: base is never negative, so adding a negative
    // offset is harmless, and a positive one is compared with the room left below the maximum.
    // Positions past the end are allowed.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
        throw EStreamError(SSeekError);
    FPosition = static_cast<size_t>(base + offset);
    return base + offset;
}

std::vector<uint8_t> TMemoryStream::TakeData()
{
    // The vector is moved out, leaving the stream empty, so the position must return to the start
    // too.
    FPosition = 0;
    return std::move(FData);
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    source.SetPosition(0);
    FData.resize(static_cast<size_t>(source.Size()));
    source.ReadBuffer(FData.data(), FData.size());
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, TFileStream::fmOpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& target) const
{
    target.WriteBuffer(FData.data(), FData.size());
}

void TMemoryStream::SaveToFile(const std::string& fileName) const
{
    TFileStream file(fileName, TFileStream::fmCreate);
    SaveToStream(file);
}

void ReadingPart(const char* part, const std::function<void()>& step)
{
    try {
        step();
    } catch (const EReadError& error) {
        // Only the bare message is replaced. With nested parts the innermost name therefore stays,
        // since the outer call sees a message that already differs.
        if (error.Message() != SReadError)
            throw;
        throw EReadError(FormatMessage(SFileEndsWithin, {part}));
    }
}
