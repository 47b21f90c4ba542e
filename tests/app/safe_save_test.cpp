// Saving over existing files: links are followed, protected files refused,
// and a process killed in the middle of a save leaves nothing behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/safe_save.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "tests/test_files.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Hands all the bytes over in a single write, through the function that replaces an existing
// target.
void SaveBytes(const std::string& path, const TBytes& bytes)
{
    SaveFileReplacing(path, [&bytes](TStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); });
}

TEST(SafeSave, ALinkIsFollowedAndStaysALink)
{
    TTemporaryFolder folder;
    WriteWholeFile(folder.File("real.png"), {1, 2, 3});
    // The link's text is relative and resolves against the folder the link is in, not the working
    // directory.
    std::filesystem::create_symlink("real.png", folder.File("link.png"));

    SaveBytes(folder.File("link.png"), {7, 8});

    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.png")));
    EXPECT_EQ(ReadWholeFile(folder.File("real.png")), (TBytes{7, 8}));
    // The exact listing also proves that no temporary file stays behind.
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"link.png", "real.png"}));
}

// Written beside the source, committed through a link to another file
// system: the bytes are copied there, and the link stays.
TEST(SafeSave, APendingFileReachesALinkedTargetOnAnotherFileSystem)
{
    TTemporaryFolder folder;
    // This file lies outside the temporary folder, so the process id keeps parallel runs apart and
    // the test removes it itself at the end.
    const std::string elsewhere = "/dev/shm/zavoruvor-test-" + std::to_string(::getpid()) + ".png";
    struct stat here {}, there {};
    // A rename cannot cross file systems. Equal device numbers would mean the copying path is not
    // exercised, so the test is skipped then.
    if (::stat(folder.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    WriteWholeFile(elsewhere, {1, 2, 3});
    std::filesystem::create_symlink(elsewhere, folder.File("link.png"));

    TPendingFile pending(folder.Path());
    pending.Write([](TStream& stream) { stream.WriteBuffer("\x07\x08", 2); });
    pending.Commit(folder.File("link.png"));

    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.png")));
    EXPECT_EQ(ReadWholeFile(elsewhere), (TBytes{7, 8}));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"link.png"});
    std::remove(elsewhere.c_str());
}

// The temporary name beside an output must not be what makes the longest
// name the system allows fail.
TEST(SafeSave, OutputNamesAsLongAsTheSystemAllowsAreWritten)
{
    TTemporaryFolder folder;
    // 251 letters and ".png" make 255 bytes, the usual limit on Linux. A temporary name formed by
    // lengthening this one would be refused.
    const std::string longName = folder.File(std::string(251, 'n') + ".png");
    SaveBytes(longName, {1, 2});
    SaveBytes(longName, {3});  // replacing it, too
    EXPECT_EQ(ReadWholeFile(longName), TBytes{3});

    TPendingFile pending(folder.Path());
    pending.Write([](TStream& stream) { stream.WriteBuffer("\x05", 1); });
    // The same limit for a name without extension, this time through the commit that refuses to
    // replace.
    EXPECT_TRUE(pending.CommitAsNew(folder.File(std::string(255, 'm'))));
    // Two outputs and nothing else: the second save replaced the first file, and no temporary name
    // is left.
    EXPECT_EQ(FolderEntries(folder.Path()).size(), 2u);
}

// A name found free may be taken by another program before the output gets
// it: that file is never replaced.
TEST(SafeSave, ANewFileNeverReplacesOneMadeMeanwhile)
{
    TTemporaryFolder folder;
    TPendingFile pending(folder.Path());
    pending.Write([](TStream& stream) { stream.WriteBuffer("\x07", 1); });
    // Made after the output was written but before it is committed, which is the moment another
    // program could take the name.
    WriteWholeFile(folder.File("photo.png"), {1, 2, 3});

    EXPECT_FALSE(pending.CommitAsNew(folder.File("photo.png")));
    EXPECT_EQ(ReadWholeFile(folder.File("photo.png")), (TBytes{1, 2, 3}));
    // A refused commit leaves the pending file usable, so the caller can try the next name without
    // writing the output again.
    EXPECT_TRUE(pending.CommitAsNew(folder.File("photo (2).png")));
    EXPECT_EQ(ReadWholeFile(folder.File("photo (2).png")), TBytes{7});
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"photo (2).png", "photo.png"}));
}

// Running out of space does not throw from Write: the pending file remembers it, OutOfSpace
// reports it, and the commit throws. Only the commit knows the target's name, so the message can
// give it.
TEST(SafeSave, AFullDiskIsToldApartAndNamedAtCommit)
{
    TSmallDisk disk("64k");
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    TPendingFile pending(disk.Path());
    pending.Write([](TStream& stream) {
        // 256 KiB cannot fit on a disk of 64 KiB, whatever the file system needs for itself.
        const TBytes large(256 * 1024, 1);
        stream.WriteBuffer(large.data(), large.size());
    });
    EXPECT_TRUE(pending.OutOfSpace());
    const std::string target = disk.File("big.bmp");
    try {
        pending.CommitAsNew(target);
        // Unlike FAIL, this does not leave the test, so the folder is still checked below.
        ADD_FAILURE() << "committed";
    } catch (const EWriteError& error) {
        EXPECT_EQ(error.Message(), "Cannot write file \"" + target + "\". No space left on device.");
    }
    EXPECT_TRUE(FolderEntries(disk.Path()).empty());
}

// Replacing a file by renaming needs write permission on its folder, not on the file, so the mode
// 0444 alone would not protect it from such a save. The save runs as an ordinary user because root
// is not held back by mode bits.
TEST(SafeSave, AFileTheUserMayNotWriteIsRefusedAndKept)
{
    TTemporaryFolder folder;
    const std::string target = folder.File("kept.png");
    WriteWholeFile(target, {1, 2, 3});
    ::chmod(target.c_str(), 0444);

    // The outcome comes back as a number: 0 for the expected refusal, 2 for a refusal with another
    // message, 1 when the save went through.
    const int status = RunAsOrdinaryUser(folder.Path(), [&target] {
        try {
            SaveBytes(target, {9});
        } catch (const EFCreateError& error) {
            if (error.Message() == "Cannot create file \"" + target + "\". Permission denied.")
                return 0;
            std::fprintf(stderr, "%s\n", error.Message().c_str());
            return 2;
        }
        return 1;
    });

    ASSERT_NE(status, CannotSwitchUser) << "cannot switch to an ordinary user here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadWholeFile(target), (TBytes{1, 2, 3}));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"kept.png"});
}

// Whether the folder's file system can hold unnamed files.
bool UnnamedFilesSupported(const std::string& folder)
{
    // Support depends on the file system as well as the kernel, so it is found out by trying.
    // O_TMPFILE takes a folder and creates no name in it, so the probe leaves nothing to delete.
    const int handle = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (handle < 0)
        return false;
    ::close(handle);
    return true;
}

// SIGKILL cannot be caught, so no clean-up code runs in the child. An unnamed file vanishes with
// its last handle, which is why the test needs a file system that has them.
TEST(SafeSave, AProcessKilledWhileSavingLeavesNothingBehind)
{
    TTemporaryFolder folder;
    if (!UnnamedFilesSupported(folder.Path()))
        GTEST_SKIP() << "the file system has no unnamed files";
    WriteWholeFile(folder.File("photo.png"), {1, 2, 3});

    // The pipe sets the moment of the kill: the child sends a byte once half-way through its save
    // and then pauses, and the parent waits for that byte.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        SaveFileReplacing(folder.File("photo.png"), [&ready](TStream& stream) {
            const TBytes half(100000, 0xAB);
            stream.WriteBuffer(half.data(), half.size());
            [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
            ::pause();
        });
        ::_exit(0);
    }
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    // Neither a partial output nor a changed original: the 100000 bytes written so far never
    // reached the name.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"photo.png"});
    EXPECT_EQ(ReadWholeFile(folder.File("photo.png")), (TBytes{1, 2, 3}));
}

}  // namespace
