/*
 * Runs the batch command inside the test's own process and compares its status, its lines on both
 * streams and the files it leaves. Arguments go in as a list, so paths with spaces need no
 * quoting, and RunBatch returns the streams as text. Tests of failures and refused settings share
 * a fixture with one broken bitmap between two good ones; the others fill a folder of their own.
 * Where a test makes several runs in one folder, their order matters, because a later run meets
 * the outputs of the earlier ones.
 */
#include <gtest/gtest.h>

#include "tests/app/batch_output.h"
#include "platform/bitmap.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

class BatchRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.bmp", "c.bmp"}) {
            TBitmap bitmap;
            bitmap.SetSize(3, 2);
            bitmap.SaveToFile(Folder.File(name));
        }
        // A bitmap's first two bytes and nothing more, so b.bmp fails to load. Files() lists it in
        // the middle, which leaves one file to convert before the failure and one after.
        WriteWholeFile(Folder.File("b.bmp"), {'B', 'M'});
    }
    std::vector<std::string> Files() const { return {Folder.File("a.bmp"), Folder.File("b.bmp"), Folder.File("c.bmp")}; }

    TTemporaryFolder Folder;
};

TEST_F(BatchRunTest, StopsAtTheFirstFailureLikeTheWindow)
{
    std::vector<std::string> arguments = {"--format", "bmp", "--no-overwrite"};
    for (const std::string& file : Files())
        arguments.push_back(file);
    const TBatchOutcome outcome = RunBatch(arguments);
    EXPECT_EQ(outcome.Status, ExitFailure);
    // The source itself holds the name a.bmp, and --no-overwrite answers that with a number
    // instead of a replacement.
    EXPECT_EQ(outcome.Out, Folder.File("a.bmp") + " -> " + Folder.File("a (2).bmp") + "\n");
    EXPECT_EQ(outcome.Err, "zavoruvor-batch: " + Folder.File("b.bmp") +
                               ": Stream read error: the file ends early, within its header.\n"
                               "zavoruvor-batch: 1 of 3 files converted, 1 failed, 1 not converted after the failure.\n");
    EXPECT_EQ(FolderEntries(Folder.Path()), (std::vector<std::string>{"a (2).bmp", "a.bmp", "b.bmp", "c.bmp"}));
}

TEST_F(BatchRunTest, KeepGoingConvertsTheRestAndSumsUp)
{
    std::vector<std::string> arguments = {"--format", "bmp", "--no-overwrite", "--keep-going"};
    for (const std::string& file : Files())
        arguments.push_back(file);
    const TBatchOutcome outcome = RunBatch(arguments);
    EXPECT_EQ(outcome.Status, ExitFailure);
    EXPECT_NE(outcome.Out.find(Folder.File("c (2).bmp")), std::string::npos);
    EXPECT_NE(outcome.Err.find("zavoruvor-batch: 2 of 3 files converted, 1 failed.\n"), std::string::npos);
}

TEST(BatchRun, SourcesWithOneBaseNameNeverOverwriteEachOther)
{
    TTemporaryFolder folder;
    WriteTestPicture(folder.File("photo.bmp"), 2, 1);
    WriteTestPicture(folder.File("photo.ppm"), 1, 3);
    // Read before the run, which writes photo.bmp anew under the same name.
    const std::vector<uint8_t> bitmapPixels = BitmapFileAsRGB(folder.File("photo.bmp"));

    // In place: the bitmap keeps its own picture and the map takes the next name.
    TBatchOutcome outcome =
        RunBatch({"--format", "bmp", "--in-place", folder.File("photo.ppm"), folder.File("photo.bmp")});
    ASSERT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
    // photo.ppm comes first yet takes the number, because photo.bmp is another source of the same
    // run.
    EXPECT_EQ(outcome.Out, folder.File("photo.ppm") + " -> " + folder.File("photo (2).bmp") + "\n" +
                               folder.File("photo.bmp") + " -> " + folder.File("photo.bmp") + "\n");
    EXPECT_EQ(BitmapFileAsRGB(folder.File("photo.bmp")), bitmapPixels);

    // Deleting both sources keeps both pictures.
    outcome = RunBatch({"--format", "png", "--delete-originals", folder.File("photo.bmp"), folder.File("photo.ppm")});
    ASSERT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
    // "photo (2).bmp" is left from the run above. Both sources ask for photo.png, so the second in
    // the list gets "photo (2).png".
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"photo (2).bmp", "photo (2).png", "photo.png"}));

    // Files that were there before the run are still replaced.
    outcome = RunBatch({"--format", "png", folder.File("photo (2).bmp")});
    // The name was taken by an earlier run and not by this one, so no further number is added.
    EXPECT_EQ(outcome.Out, folder.File("photo (2).bmp") + " -> " + folder.File("photo (2).png") + "\n");
}

TEST(BatchRun, DamagedFilesAreMarkedSummedUpAndKept)
{
    TTemporaryFolder folder;
    std::vector<uint8_t> file = ReadWholeFile(std::string(ZV_TEST_DATA) + "/bmp/rle8.bmp");
    // Losing its last 10 bytes leaves the header whole, so the picture still converts with a
    // warning instead of failing as a two-byte file does.
    file.resize(file.size() - 10);
    WriteWholeFile(folder.File("cut.bmp"), file);
    WriteTestPicture(folder.File("whole.bmp"), 2, 2);

    const TBatchOutcome outcome =
        RunBatch({"--format", "gif", "--delete-permanently", folder.File("cut.bmp"), folder.File("whole.bmp")});
    EXPECT_EQ(outcome.Status, ExitSuccess);
    // Deletion is decided file by file: the source that warned stays although --delete-permanently
    // was given, and whole.bmp goes. A warning does not change the status.
    EXPECT_EQ(outcome.Out, folder.File("cut.bmp") + " -> " + folder.File("cut.gif") +
                               " (converted with warnings; the original is kept)\n" + folder.File("whole.bmp") +
                               " -> " + folder.File("whole.gif") + ", original deleted\n");
    EXPECT_NE(outcome.Err.find("zavoruvor-batch: 2 of 2 files converted (1 with warnings).\n"), std::string::npos)
        << outcome.Err;
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"cut.bmp", "cut.gif", "whole.gif"}));
}

TEST_F(BatchRunTest, RefusesUnusableSettingsBeforeTouchingAFile)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--format", "bmp", "--height", "0", Folder.File("a.bmp")},
        {"--format", "bmp", "--delete-originals", "--reduce", "90", Folder.File("a.bmp")},
        {"--format", "bmp", "--frobnicate", Folder.File("a.bmp")},
    };
    for (const auto& arguments : cases) {
        const TBatchOutcome outcome = RunBatch(arguments);
        EXPECT_EQ(outcome.Status, ExitUsage);
        EXPECT_TRUE(outcome.Out.empty());
        // A search backwards from position 0 can match only at the very start, so the rest of the
        // refusal's wording stays free.
        EXPECT_EQ(outcome.Err.rfind("zavoruvor-batch: ", 0), 0u) << outcome.Err;
    }
    EXPECT_EQ(FolderEntries(Folder.Path()), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));
}

TEST(BatchRun, PortableMapsConvertToBitmapsWithTheSamePixels)
{
    TTemporaryFolder folder;
    std::vector<std::string> arguments = {"--format", "bmp"};
    for (const std::string& fixture : PortableMapFixtures()) {
        // Outputs are written beside their sources, so the fixtures are copied first and the test
        // data folder stays as it is.
        const std::string copy = folder.File(fixture.substr(fixture.rfind('/') + 1));
        WriteWholeFile(copy, ReadWholeFile(fixture));
        arguments.push_back(copy);
    }
    const TBatchOutcome outcome = RunBatch(arguments);
    ASSERT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
    for (const std::string& fixture : PortableMapFixtures()) {
        const std::string name = fixture.substr(fixture.rfind('/') + 1);
        SCOPED_TRACE(name);
        // Both sides are bare RGB bytes, so row order and padding in the bitmap file play no part
        // in the comparison.
        EXPECT_EQ(BitmapFileAsRGB(folder.File(name.substr(0, name.rfind('.')) + ".bmp")),
                  ReadWholeFile(ExpectedRGBFileOf(fixture)));
    }
}

TEST(BatchRun, HelpExplainsEveryOption)
{
    const TBatchOutcome outcome = RunBatch({"--help"});
    EXPECT_EQ(outcome.Status, ExitSuccess);
    // The last entry is no option but the text of a preset, which shows that the help lists the
    // presets with their heights.
    for (const char* option : {"--format", "--preset", "--reduce", "--height", "--no-overwrite",
                               "--delete-originals", "--delete-permanently", "--in-place", "--keep-going",
                               "8 MegaPixel (height 2448)"})
        EXPECT_NE(outcome.Out.find(option), std::string::npos) << option;
}

}  // namespace
