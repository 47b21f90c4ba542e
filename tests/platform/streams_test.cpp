/*
 * Checks file and memory streams through the operations they share, with real files in a temporary
 * folder, and then the placeholder filling of messages. Read may return fewer bytes than asked,
 * while ReadBuffer treats that as an error. The position moves with each read and write, so the
 * steps within a test depend on their order.
 */
#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "tests/test_files.h"

namespace {

TEST(FileStream, OpenErrorsNameTheExpandedPathAndTheReason)
{
    TTemporaryFolder folder;
    struct Case {
        std::string Path;
        TFileStream::TMode Mode;
        std::string Message;
    };
    // The folder needs a reason of its own because the system lets a directory be opened for
    // reading, so no system error would describe it. Failures to open and to create are both
    // caught as EStreamError.
    const Case cases[] = {
        {folder.File("missing.bmp"), TFileStream::fmOpenRead,
         "Cannot open file \"" + folder.File("missing.bmp") + "\". No such file or directory."},
        {folder.Path(), TFileStream::fmOpenRead,
         "Cannot open file \"" + folder.Path() + "\". It is a folder, not a file."},
        {folder.File("no/such/folder.bmp"), TFileStream::fmCreate,
         "Cannot create file \"" + folder.File("no/such/folder.bmp") + "\". No such file or directory."},
    };
    for (const Case& c : cases) {
        try {
            TFileStream stream(c.Path, c.Mode);
            ADD_FAILURE() << "opened " << c.Path;
        } catch (const EStreamError& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
    }
}

TEST(FileStream, RelativePathsAreExpandedInMessages)
{
    try {
        TFileStream stream("surely-missing-file.ppm", TFileStream::fmOpenRead);
        FAIL();
    } catch (const EFOpenError& error) {
        // A quote followed directly by a slash shows that the path in the message is absolute; the
        // folder itself depends on where the test runs.
        EXPECT_NE(error.Message().find("\"/"), std::string::npos) << error.Message();
    }
}

TEST(FileStream, ReadBufferRaisesOnAShortReadWhileReadReturnsWhatItGot)
{
    TTemporaryFolder folder;
    WriteWholeFile(folder.File("five"), {1, 2, 3, 4, 5});
    TFileStream stream(folder.File("five"), TFileStream::fmOpenRead);
    EXPECT_EQ(stream.Size(), 5);
    uint8_t buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 3), 3u);
    // After 3 of the 5 bytes only 4 and 5 are left, so asking for 8 returns 2 and puts 5 into
    // buffer[1]. From position 1 there are 4 bytes, one too few for ReadBuffer.
    EXPECT_EQ(stream.Read(buffer, 8), 2u);
    EXPECT_EQ(buffer[1], 5);
    stream.SetPosition(1);
    try {
        stream.ReadBuffer(buffer, 5);
        FAIL();
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(), "Stream read error");
    }
}

TEST(FileStream, CreateTruncatesAnExistingFile)
{
    TTemporaryFolder folder;
    WriteWholeFile(folder.File("old"), {9, 9, 9, 9});
    {
        // The inner scope closes the stream before the file is read back. Without truncation the
        // result would be 'a', 'b', 9, 9.
        TFileStream stream(folder.File("old"), TFileStream::fmCreate);
        stream.WriteBuffer("ab", 2);
    }
    EXPECT_EQ(ReadWholeFile(folder.File("old")), (std::vector<uint8_t>{'a', 'b'}));
}

TEST(MemoryStream, SeeksReadsAndGrows)
{
    TMemoryStream stream;
    stream.WriteBuffer("abcdef", 6);
    EXPECT_EQ(stream.Seek(-2, soEnd), 4);
    char two[2];
    stream.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "ef");
    EXPECT_EQ(stream.Read(two, 1), 0u);
    stream.SetPosition(0);
    EXPECT_EQ(stream.Read(nullptr, 0), 0u);  // an empty vector's buffer, as readers pass it
    stream.ReadBuffer(nullptr, 0);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_THROW(stream.Seek(-1, soBeginning), EStreamError);
    // Moving past the end of the 6 bytes is allowed. The write at position 8 then makes the size
    // 9, and the gap, bytes 6 and 7, is filled with zeros.
    stream.SetPosition(8);
    stream.WriteBuffer("z", 1);
    EXPECT_EQ(stream.Size(), 9);
    EXPECT_EQ(stream.Data()[7], 0);
}

TEST(FormatMessage, FillsPlaceholdersInOrder)
{
    EXPECT_EQ(FormatMessage("Cannot assign a %s to a %s", {"TIcon", "TBitmap"}), "Cannot assign a TIcon to a TBitmap");
    // A doubled percent sign gives one and uses up no argument; a placeholder without an argument
    // becomes empty text.
    EXPECT_EQ(FormatMessage("JPEG error #%d, 100%%", {"42"}), "JPEG error #42, 100%");
    EXPECT_EQ(FormatMessage("%s and %s", {"one"}), "one and ");
}

}  // namespace
