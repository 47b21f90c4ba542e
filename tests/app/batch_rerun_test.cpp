// Runs that are repeated or that add to a folder of sources: outputs named
// with a suffix, files left alone when their output is up to date, sizes
// bounded rather than set, and the web formats' outputs proven before their
// originals go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "tests/app/batch_output.h"
#include "tests/formats/writer_test_support.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

// Sets the file's modification time, in seconds since the epoch.
void SetModified(const std::string& path, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(BatchRerun, ASuffixKeepsOutputsApartFromTheirSources)
{
    TTemporaryFolder folder;
    WriteTestPicture(folder.File("photo.bmp"), 4, 3);
    // Converted to its own format, the source stays: no --in-place needed.
    TBatchOutcome outcome = RunBatch({"--format=bmp", "--suffix", "_web", folder.File("photo.bmp")});
    EXPECT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
    EXPECT_EQ(outcome.Out, folder.File("photo.bmp") + " -> " + folder.File("photo_web.bmp") + "\n");
    // A taken name is numbered after the suffix.
    outcome = RunBatch({"--format=bmp", "--suffix=_web", "--no-overwrite", folder.File("photo.bmp")});
    EXPECT_EQ(outcome.Out, folder.File("photo.bmp") + " -> " + folder.File("photo_web (2).bmp") + "\n");
    EXPECT_EQ(BitmapFileAsRGB(folder.File("photo_web (2).bmp")), BitmapFileAsRGB(folder.File("photo.bmp")));
}

TEST(BatchRerun, FilesWhoseOutputIsUpToDateAreLeftAlone)
{
    TTemporaryFolder folder;
    for (const char* name : {"old.ppm", "new.ppm", "fresh.ppm"})
        WriteTestPicture(folder.File(name), 2, 2);
    ASSERT_EQ(RunBatch({"--format=bmp", folder.File("old.ppm"), folder.File("new.ppm")}).Status, ExitSuccess);
    // old.bmp is newer than its source; new.ppm changed after its output.
    SetModified(folder.File("old.ppm"), 1000000000);
    SetModified(folder.File("old.bmp"), 1000000100);
    SetModified(folder.File("new.bmp"), 1000000000);
    SetModified(folder.File("new.ppm"), 1000000100);
    WriteWholeFile(folder.File("old.bmp"), {'B', 'M'});  // not a real picture: proves it is not rewritten
    SetModified(folder.File("old.bmp"), 1000000100);
    const std::vector<std::string> arguments = {"--format=bmp", "--skip-existing", "--delete-originals",
                                                folder.File("old.ppm"), folder.File("new.ppm"),
                                                folder.File("fresh.ppm")};

    std::vector<std::string> dryRun = arguments;
    dryRun.insert(dryRun.begin(), "--dry-run");
    const TBatchOutcome planned = RunBatch(dryRun);
    EXPECT_EQ(planned.Out, folder.File("old.ppm") + " -> " + folder.File("old.bmp") + " (up to date)\n" +
                               folder.File("new.ppm") + " -> " + folder.File("new.bmp") +
                               " [original moved to the trash]\n" + folder.File("fresh.ppm") + " -> " +
                               folder.File("fresh.bmp") + " [original moved to the trash]\n");
    EXPECT_NE(planned.Err.find("dry run: 2 of 3 files would be converted, 1 up to date;"), std::string::npos)
        << planned.Err;

    const TBatchOutcome outcome = RunBatch(arguments);
    EXPECT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
    EXPECT_EQ(outcome.Out, folder.File("old.ppm") + " -> " + folder.File("old.bmp") + " (up to date)\n" +
                               folder.File("new.ppm") + " -> " + folder.File("new.bmp") +
                               ", original moved to the trash\n" + folder.File("fresh.ppm") + " -> " +
                               folder.File("fresh.bmp") + ", original moved to the trash\n");
    EXPECT_NE(outcome.Err.find("2 of 3 files converted, 1 up to date."), std::string::npos) << outcome.Err;
    // The file left alone keeps its original and its old output.
    EXPECT_TRUE(std::filesystem::exists(folder.File("old.ppm")));
    EXPECT_EQ(ReadWholeFile(folder.File("old.bmp")), (std::vector<uint8_t>{'B', 'M'}));
    EXPECT_EQ(BitmapFileAsRGB(folder.File("new.bmp")).size(), 2u * 2 * 3);
}

TEST(BatchRerun, APictureInsideTheBoundKeepsItsSizeAndVerboseSaysSo)
{
    TTemporaryFolder folder;
    WriteTestPicture(folder.File("small.ppm"), 40, 30);
    WriteTestPicture(folder.File("large.ppm"), 400, 300);
    const TBatchOutcome outcome = RunBatch(
        {"--format=bmp", "--long-edge", "100", "--verbose", folder.File("small.ppm"), folder.File("large.ppm")});
    EXPECT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
    EXPECT_NE(outcome.Err.find("Note: " + folder.File("small.ppm") +
                               ": converted at its own size, which is no larger than the size asked"),
              std::string::npos)
        << outcome.Err;
    EXPECT_EQ(outcome.Err.find("Note: " + folder.File("large.ppm")), std::string::npos) << outcome.Err;
    EXPECT_EQ(BitmapFileAsRGB(folder.File("small.bmp")).size(), 40u * 30 * 3);
    EXPECT_EQ(BitmapFileAsRGB(folder.File("large.bmp")).size(), 100u * 75 * 3);

    // A JPEG photo that its decoder scales to exactly the size asked was
    // reduced all the same (made by ImageMagick).
    if (!ToolAvailable("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    ASSERT_EQ(RunTool("convert -size 400x300 gradient:red-blue " + Quoted(folder.File("photo.jpg"))).Status, 0);
    const TBatchOutcome scaled =
        RunBatch({"--format=bmp", "--long-edge", "200", "--verbose", folder.File("photo.jpg")});
    EXPECT_EQ(scaled.Err.find("Note:"), std::string::npos) << scaled.Err;
    EXPECT_EQ(BitmapFileAsRGB(folder.File("photo.bmp")).size(), 200u * 150 * 3);
}

TEST(BatchRerun, NewOutputKindsAreReadBackBeforeTheirOriginalsGo)
{
    struct Case {
        std::vector<std::string> Options;
        const char* Output;
        const char* Decoder;  // independent, must read it into check.png
        const char* Arguments;
    };
    const Case cases[] = {
        {{"--format=webp"}, "photo.webp", "dwebp", "-quiet %s -o %s"},
        {{"--format=webp", "--lossless"}, "photo.webp", "dwebp", "-quiet %s -o %s"},
        {{"--format=avif", "--speed=9", "--quality=40"}, "photo.avif", "heif-convert", "%s %s >/dev/null"},
        // Its proof reduces the colours exactly as the output did.
        {{"--format=gif", "--gif-palette=adaptive"}, "photo.gif", "convert", "%s %s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Options));
        if (!ToolAvailable(c.Decoder))
            GTEST_SKIP() << c.Decoder << " is not installed";
        TTemporaryFolder folder;
        WriteTestPicture(folder.File("photo.ppm"), 64, 48);
        std::vector<std::string> arguments = c.Options;
        arguments.insert(arguments.end(), {"--delete-permanently", "--width=32", folder.File("photo.ppm")});
        const TBatchOutcome outcome = RunBatch(arguments);
        EXPECT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
        EXPECT_EQ(outcome.Out, folder.File("photo.ppm") + " -> " + folder.File(c.Output) + ", original deleted\n");
        EXPECT_FALSE(std::filesystem::exists(folder.File("photo.ppm")));
        char command[1024];
        std::snprintf(command, sizeof command, c.Arguments, Quoted(folder.File(c.Output)).c_str(),
                      Quoted(folder.File("check.png")).c_str());
        EXPECT_EQ(RunTool(std::string(c.Decoder) + " " + command).Status, 0);
        const TToolResult size = RunTool("identify -format %wx%h " + Quoted(folder.File("check.png")));
        EXPECT_EQ(std::string(size.Output.begin(), size.Output.end()), "32x24");
    }
}

}  // namespace
