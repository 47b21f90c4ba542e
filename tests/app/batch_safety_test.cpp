// zavoruvor-batch never replaces or deletes a source by mistake: not a file
// that warned, not through a link, not one another program changed, not the
// outputs of an earlier run; and it says so when an original stays.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/conversion_job.h"
#include "tests/app/batch_output.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

namespace fs = std::filesystem;

// The run-length bitmap cut inside its pixel data: it converts with a warning.
void WriteDamagedBitmap(const std::string& path)
{
    std::vector<uint8_t> file = ReadWholeFile(std::string(ZV_TEST_DATA) + "/bmp/rle8.bmp");
    file.resize(file.size() - 10);
    WriteWholeFile(path, file);
}

TEST(BatchSafety, ADamagedFileConvertedInPlaceKeepsItsOriginal)
{
    TTemporaryFolder folder;
    WriteDamagedBitmap(folder.File("cut.bmp"));
    const std::vector<uint8_t> damaged = ReadWholeFile(folder.File("cut.bmp"));
    // The first round gives --in-place twice, which must mean the same as once; the second adds
    // --delete-originals. Neither may cost the damaged original.
    for (const char* deleting : {"--in-place", "--delete-originals"}) {
        SCOPED_TRACE(deleting);
        const TBatchOutcome outcome =
            RunBatch({"--format", "bmp", "--reduce", "50", "--in-place", deleting, folder.File("cut.bmp")});
        EXPECT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
        EXPECT_EQ(outcome.Out.rfind(folder.File("cut.bmp") + " -> " + folder.File("cut (2).bmp") +
                                        " (converted with warnings; written under a new name so that the original "
                                        "is kept)\n",
                                    0),
                  0u)
            << outcome.Out;
        EXPECT_EQ(ReadWholeFile(folder.File("cut.bmp")), damaged);
        // Frees the name for the second round, which expects "cut (2).bmp" again and not a higher
        // number.
        fs::remove(folder.File("cut (2).bmp"));
    }
}

// A link named like the output, pointing to the source, is another name of
// the source: writing through it would replace the picture being converted.
TEST(BatchSafety, AnOutputNameThatLeadsToASourceTakesTheNextName)
{
    TTemporaryFolder folder;
    WriteTestPicture(folder.File("a.bmp"), 3, 2);
    const std::vector<uint8_t> source = ReadWholeFile(folder.File("a.bmp"));
    fs::create_symlink("a.bmp", folder.File("a.png"));
    // b.png becomes a second name of the file a.bmp, and b.bmp below leads to b.png. Converting
    // b.bmp to PNG thus asks for the very file it reads, although the two paths differ.
    fs::create_hard_link(folder.File("a.bmp"), folder.File("b.png"));
    const std::string hardLinked = folder.File("b.bmp");
    fs::create_symlink("b.png", hardLinked);

    const TBatchOutcome outcome = RunBatch({"--format", "png", folder.File("a.bmp")});
    ASSERT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
    EXPECT_EQ(outcome.Out, folder.File("a.bmp") + " -> " + folder.File("a (2).png") + "\n");
    EXPECT_EQ(ReadWholeFile(folder.File("a.bmp")), source);
    EXPECT_TRUE(fs::is_symlink(folder.File("a.png")));

    // A hard link of the source is its file under another name, too.
    const TBatchOutcome linked = RunBatch({"--format", "png", hardLinked});
    ASSERT_EQ(linked.Status, ExitSuccess) << linked.Err;
    EXPECT_EQ(linked.Out, hardLinked + " -> " + folder.File("b (2).png") + "\n");
    // b.png still holds the bytes of a bitmap; an output written through that name would have put
    // a PNG there.
    EXPECT_EQ(ReadWholeFile(folder.File("b.png")), source);
}

TEST(BatchSafety, ASourceChangedAfterItWasReadIsKept)
{
    TTemporaryFolder folder;
    WriteTestPicture(folder.File("photo.bmp"), 4, 3);
    // Permanent deletion makes the test strict: if the change went unnoticed, the new picture
    // would be lost with no copy in the trash.
    const TConversionOptions options{.Format = TTargetFormat::Png, .DeleteOriginals = true, .DeletePermanently = true};
    // Preparing reads the source and committing settles what becomes of it, so a change between
    // the two calls stands for another program at work during the conversion.
    TPreparedConversion prepared = PrepareConversion(folder.File("photo.bmp"), options);
    // Another program saves a new picture under the name meanwhile.
    fs::remove(folder.File("photo.bmp"));
    WriteTestPicture(folder.File("photo.bmp"), 5, 5);
    const std::vector<uint8_t> newer = ReadWholeFile(folder.File("photo.bmp"));

    const TConversionResult result = CommitConversion(prepared, options);
    EXPECT_EQ(result.Original.Fate, TOriginalFate::KeptChanged);
    EXPECT_EQ(KeptOriginalMessage(result.Original),
              "converted, but the original is kept: another program changed or replaced it after it was read.");
    EXPECT_EQ(ReadWholeFile(folder.File("photo.bmp")), newer);
}

// On the command line an output replaces its own source only when asked.
TEST(BatchSafety, ReplacingSourcesInPlaceNeedsToBeAskedFor)
{
    TTemporaryFolder folder;
    for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.ppm"})
        WriteTestPicture(folder.File(name), 2, 2);
    const std::vector<std::string> before = FolderEntries(folder.Path());
    // Neither option counts as permission: --keep-going does not carry the run past the refusal,
    // and --dry-run gets the same answer as a real run.
    for (const char* dryRun : {"--keep-going", "--dry-run"}) {
        SCOPED_TRACE(dryRun);
        const TBatchOutcome outcome = RunBatch({"--format", "bmp", dryRun, folder.Path()});
        EXPECT_EQ(outcome.Status, ExitUsage);
        EXPECT_EQ(outcome.Out, "");
        const std::string first = folder.File("1.bmp"), second = folder.File("2.bmp"), third = folder.File("3.bmp");
        // Of the five sources, 5.ppm becomes 5.bmp and replaces no source, so 4 are counted. Three
        // are named and the rest is given as a number, 4 - 3 = 1.
        EXPECT_EQ(outcome.Err, "zavoruvor-batch: 4 files would be replaced by their own output (" + first + ", " +
                                   second + ", " + third +
                                   " and 1 more); nothing was converted. Give --in-place to allow it, or "
                                   "--output-dir to write the outputs elsewhere.\n");
        EXPECT_EQ(FolderEntries(folder.Path()), before);
    }
    // Three ways past the refusal: --in-place allows the replacement, --no-overwrite gives the
    // output a new name, and --output-dir puts it into another folder, where it cannot meet its
    // source.
    EXPECT_EQ(RunBatch({"--format", "bmp", "--in-place", folder.Path()}).Status, ExitSuccess);
    EXPECT_EQ(RunBatch({"--format", "bmp", "--no-overwrite", folder.File("1.bmp")}).Status, ExitSuccess);
    EXPECT_EQ(RunBatch({"--format", "bmp", "--output-dir", folder.File("out"), folder.File("1.bmp")}).Status,
              ExitSuccess);
}

TEST(BatchSafety, TheOutputFolderIsNeverSearchedForSources)
{
    TTemporaryFolder folder;
    // The output folder lies inside the folder that -r searches, so a search that did not leave it
    // out would come upon the outputs.
    fs::create_directories(folder.File("photos/web"));
    WriteTestPicture(folder.File("photos/a.bmp"), 2, 2);
    const std::string photos = folder.File("photos"), web = folder.File("photos/web");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const TBatchOutcome outcome =
            RunBatch({"--format", "png", "-r", "--delete-permanently", "--output-dir", web, photos});
        // The first run deletes a.bmp, so the second finds no source and ends with ExitUsage. If
        // web were searched, its a.png would be a source and the second run would have something
        // to convert.
        EXPECT_EQ(outcome.Status, run == 0 ? ExitSuccess : ExitUsage) << outcome.Err;
    }
    // The searched folder's own name is repeated below the output folder, hence web/photos/a.png.
    EXPECT_EQ(FolderEntries(web + "/photos"), std::vector<std::string>{"a.png"});
}

TEST(BatchSafety, NothingToConvertIsNotASuccess)
{
    TTemporaryFolder folder;
    WriteWholeFile(folder.File("notes.txt"), {'x'});
    const TBatchOutcome outcome = RunBatch({folder.Path()});
    EXPECT_EQ(outcome.Status, ExitUsage);
    // The folder without pictures gets a line of its own, and the verdict on the whole run
    // follows. A text file is passed over without a message.
    EXPECT_EQ(outcome.Err, "zavoruvor-batch: " + folder.Path() +
                               ": no picture file in this folder\n"
                               "zavoruvor-batch: nothing to convert.\n");
}

TEST(BatchSafety, AFileListedTwiceIsConvertedOnce)
{
    TTemporaryFolder folder;
    WriteTestPicture(folder.File("a.bmp"), 2, 2);
    // Different as text but the same file on disk, so comparing the names alone would not find the
    // repeat.
    const std::string again = folder.Path() + "./a.bmp";
    const TBatchOutcome outcome =
        RunBatch({"--format", "png", "--no-overwrite", "--delete-permanently", folder.File("a.bmp"), again});
    EXPECT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
    // With --delete-permanently a second conversion could not pass unnoticed, because its source
    // would be gone by then.
    EXPECT_EQ(outcome.Out, folder.File("a.bmp") + " -> " + folder.File("a.png") + ", original deleted\n");
    // The total still counts both entries: 1 converted and 1 listed again make 2.
    EXPECT_EQ(outcome.Err, "zavoruvor-batch: " + again + ": the same file as " + folder.File("a.bmp") +
                               ", converted once\n"
                               "zavoruvor-batch: 1 of 2 files converted, 1 listed again and converted once.\n");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"a.png"});
}

// A file system of the system's own, such as tmpfs, has no trash.
TEST(BatchSafety, WithoutATrashTheOriginalIsDeletedAndTheLineSaysSo)
{
    const TSmallDisk disk("1m");
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    WriteTestPicture(disk.File("a.bmp"), 2, 2);
    const TBatchOutcome outcome = RunBatch({"--format", "png", "--delete-originals", disk.File("a.bmp")});
    EXPECT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
    // --delete-originals asks for the trash, so the line has to say that the file was deleted for
    // good instead.
    EXPECT_EQ(outcome.Out,
              disk.File("a.bmp") + " -> " + disk.File("a.png") + ", original deleted (no trash on this file system)\n");
    EXPECT_EQ(FolderEntries(disk.Path()), std::vector<std::string>{"a.png"});
}

// Originals that stay against the request are counted and fail the run.
TEST(BatchSafety, OriginalsThatCouldNotBeDeletedFailTheRun)
{
    TTemporaryFolder folder;
    for (const char* name : {"a.ppm", "b.ppm"})
        WriteTestPicture(folder.File(name), 2, 2);
    // The superuser may delete in a sticky folder whoever owns the file, so the run needs an
    // ordinary user. The body reports through its return value, 0 for the expected outcome and 1
    // otherwise, after printing what it got.
    const int status = RunAsOrdinaryUser(folder.Path(), [&folder] {
        // In a folder with the sticky bit, only a file's owner may delete it.
        const TBatchOutcome outcome = RunBatch(
            {"--format", "png", "--delete-permanently", "--output-dir", folder.File("out"), folder.File("a.ppm"),
             folder.File("b.ppm")});
        // Two messages are needed: the line for a file with the system's reason, and the summary's
        // count of 2 originals kept. The conversions themselves still count as done.
        const bool told = outcome.Err.find("a.ppm: converted, but the original could not be deleted: Operation "
                                           "not permitted.\n") != std::string::npos &&
                          outcome.Err.find("2 of 2 files converted, 2 originals kept because they could not be "
                                           "deleted.") != std::string::npos;
        if (outcome.Status == ExitFailure && told)
            return 0;
        std::fprintf(stderr, "%d %s", outcome.Status, outcome.Err.c_str());
        return 1;
    });
    // Tells a machine that cannot switch users apart from a body that ran and returned 1.
    ASSERT_NE(status, CannotSwitchUser) << "cannot switch to an ordinary user here";
    EXPECT_EQ(status, 0);
}

}  // namespace
