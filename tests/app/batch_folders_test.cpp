// zavoruvor-batch with folders as arguments, an output folder, and a dry run
// that must name the outputs exactly as the real run then does.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "app/picture_loading.h"
#include "platform/picture.h"
#include "tests/app/batch_output.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

namespace fs = std::filesystem;

// Runs the batch program through RunBatch in temporary folders and compares its exit status,
// printed lines and the files left behind with expected values. Output is cut into lines first;
// Sources keeps the part before the arrow, while PlannedLines parses a dry run's lines into names
// and sizes. The last test joins these steps: it plans with --dry-run, runs the same arguments for
// real, then loads the outputs and compares their dimensions with the plan. The plan has to come
// first there, because the real run adds and removes files that decide the names.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // A final newline adds no empty line: "a\nb\n" gives two entries and empty text gives none, so
    // the size of the result counts printed lines.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The source of each "SOURCE -> OUTPUT" line.
std::vector<std::string> Sources(const std::string& out)
{
    std::vector<std::string> sources;
    // A line without an arrow is kept whole, since find then gives npos, so an unexpected line
    // shows up in the comparison instead of vanishing.
    for (const std::string& line : Lines(out))
        sources.push_back(line.substr(0, line.find(" -> ")));
    return sources;
}

std::vector<std::string> WithArguments(std::vector<std::string> options, const std::vector<std::string>& more)
{
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// a.ppm, b.BMP, notes.txt, .hidden.bmp, sub/c.bmp, sub/deeper/d.bmp and a
// folder "empty" that holds only a text file.
void WriteNestedFolders(const TTemporaryFolder& root)
{
    // The folders are made before the pictures that go into them; "sub" comes into being as the
    // parent of "sub/deeper".
    fs::create_directories(root.File("sub/deeper"));
    fs::create_directories(root.File("empty"));
    // The upper-case extension must still count as a picture, while the hidden file must be left
    // out of the run.
    for (const char* name : {"b.BMP", ".hidden.bmp", "sub/c.bmp", "sub/deeper/d.bmp"})
        WriteTestPicture(root.File(name), 2, 2);
    WriteTestPicture(root.File("a.ppm"), 2, 2);
    for (const char* name : {"notes.txt", "empty/notes.txt"})
        WriteWholeFile(root.File(name), {'x'});
}

// The printed names keep the form of the argument: "." gives "./a.ppm", and "sub/" gives
// "sub/c.bmp" without a second slash. Files of a folder come before those of its subfolders, and
// arguments keep their order, so "sub/" stays ahead of "b.BMP".
TEST(BatchFolders, AFolderStandsForItsPictureFilesAndRecursiveForItsSubfoldersToo)
{
    struct TCase {
        std::vector<std::string> Arguments;  // relative to the folder
        std::vector<std::string> Converted;
        std::string Note;
    };
    const TCase cases[] = {
        {{"."}, {"./a.ppm", "./b.BMP"}, ""},
        {{"-r", "."}, {"./a.ppm", "./b.BMP", "./sub/c.bmp", "./sub/deeper/d.bmp"}, ""},
        {{"--recursive", "sub/", "b.BMP"}, {"sub/c.bmp", "sub/deeper/d.bmp", "b.BMP"}, ""},
        {{"-r", "empty"}, {}, "zavoruvor-batch: empty: no picture file in this folder or its subfolders\n"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.Arguments));
        // A new folder for each case: PNG files written by an earlier case would otherwise be
        // found as pictures by the next.
        TTemporaryFolder root;
        WriteNestedFolders(root);
        // The relative arguments are resolved against the current directory, which belongs to the
        // whole process. It is put back right after the run, before the checks, so that later
        // tests do not start inside this temporary folder.
        const fs::path start = fs::current_path();
        fs::current_path(root.Path());
        const TBatchOutcome outcome = RunBatch(WithArguments({"--format", "png"}, test.Arguments));
        fs::current_path(start);
        // A folder without pictures leaves nothing to convert.
        EXPECT_EQ(outcome.Status, test.Converted.empty() ? ExitUsage : ExitSuccess) << outcome.Err;
        EXPECT_EQ(Sources(outcome.Out), test.Converted);
        // With position 0, rfind tests only whether the text starts with the note. An empty note
        // matches whatever was printed; the last case needs its note first and lets more text
        // follow.
        EXPECT_EQ(outcome.Err.rfind(test.Note, 0), 0u) << outcome.Err;
    }
}

// A folder argument keeps its own name below the output folder (x/deep/q.bmp goes to
// out/x/deep/q.png), and a single file goes below the name of its parent folder (y/photo.bmp goes
// to out/y). Both ways for a name to be taken occur: by an earlier output of this run in out/x,
// and by a file already there in out/y.
TEST(BatchFolders, AnOutputFolderMirrorsTheSourceFoldersAndNamesAsBesideThem)
{
    TTemporaryFolder root;
    fs::create_directories(root.File("x/deep"));
    fs::create_directories(root.File("y"));
    fs::create_directories(root.File("out/y"));
    for (const char* name : {"x/photo.bmp", "x/photo.ppm", "x/deep/q.bmp", "y/photo.bmp"})
        WriteTestPicture(root.File(name), 3, 2);
    // One byte that is no picture, so that the last check can tell whether this file was replaced.
    WriteWholeFile(root.File("out/y/photo.png"), {'x'});

    const TBatchOutcome outcome = RunBatch({"--format", "png", "--no-overwrite", "-r", "--output-dir",
                                            root.File("out"), root.File("x"), root.File("y/photo.bmp")});
    ASSERT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
    EXPECT_EQ(outcome.Out, root.File("x/photo.bmp") + " -> " + root.File("out/x/photo.png") + "\n" +
                               root.File("x/photo.ppm") + " -> " + root.File("out/x/photo (2).png") + "\n" +
                               root.File("x/deep/q.bmp") + " -> " + root.File("out/x/deep/q.png") + "\n" +
                               root.File("y/photo.bmp") + " -> " + root.File("out/y/photo (2).png") + "\n");
    // No output may land beside the sources.
    EXPECT_EQ(FolderEntries(root.File("x")), (std::vector<std::string>{"deep", "photo.bmp", "photo.ppm"}));
    EXPECT_EQ(FolderEntries(root.File("out/x")), (std::vector<std::string>{"deep", "photo (2).png", "photo.png"}));
    EXPECT_EQ(ReadWholeFile(root.File("out/y/photo.png")), std::vector<uint8_t>{'x'});
}

// With --height 1 the 4 x 2 pictures are planned as 2 x 1, while the 1 x 3 one, whose width would
// shrink to a third of a pixel, is expected to stay 1 x 3. The plan also has to remember names it
// has given out: photo.ppm gets "photo (2).png" although no photo.png exists on disk.
TEST(BatchDryRun, PrintsNamesSizesAndDeletionsAndTouchesNothing)
{
    TTemporaryFolder root;
    fs::create_directories(root.File("pics"));
    WriteTestPicture(root.File("pics/photo.bmp"), 4, 2);
    WriteTestPicture(root.File("pics/photo.ppm"), 1, 3);
    ASSERT_EQ(RunBatch({"--format", "gif", root.File("pics/photo.bmp")}).Status, ExitSuccess);
    // Renamed so that its output is a.png and only the BMP and PPM files compete for photo.png.
    fs::rename(root.File("pics/photo.gif"), root.File("pics/a.gif"));
    // Taken after the setup has written its files, so that any difference later comes from the dry
    // run.
    const std::vector<std::string> before = FolderEntries(root.File("pics"));

    const TBatchOutcome outcome = RunBatch({"--dry-run", "--format", "png", "--height", "1", "--delete-originals",
                                            "--output-dir", root.File("out"), root.File("pics")});
    EXPECT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
    EXPECT_EQ(outcome.Out, root.File("pics/a.gif") + " -> " + root.File("out/pics/a.png") +
                               " (2 x 1) [original moved to the trash]\n" +
                               root.File("pics/photo.bmp") + " -> " + root.File("out/pics/photo.png") +
                               " (2 x 1) [original moved to the trash]\n" + root.File("pics/photo.ppm") + " -> " +
                               root.File("out/pics/photo (2).png") + " (1 x 3) [original moved to the trash]\n");
    EXPECT_EQ(outcome.Err, "zavoruvor-batch: dry run: 3 of 3 files would be converted; nothing was written.\n");
    EXPECT_EQ(FolderEntries(root.File("pics")), before);
    EXPECT_FALSE(fs::exists(root.File("out")));
}

struct TPlannedLine {
    std::string Conversion;  // "SOURCE -> OUTPUT"
    std::string Output;
    int Width = 0, Height = 0;  // 0: not told
};

std::vector<TPlannedLine> PlannedLines(const std::string& out)
{
    // The output name is matched lazily, so the optional tails are not swallowed by it, yet
    // brackets within the name stay. "a.ppm -> a (2).png (1 x 3) [original deleted]" gives the
    // conversion "a.ppm -> a (2).png", the output "a (2).png" and the sizes 1 and 3.
    static const std::regex Planned(R"((.* -> (.*?))(?: \((\d+) x (\d+)\)| \(size known after decoding\))?(?: \[original (?:deleted|moved to the trash)\])?)");
    std::vector<TPlannedLine> planned;
    for (const std::string& line : Lines(out)) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, Planned)) << line;
        // The groups are tested before stoi, which throws on empty text. A line that did not match
        // still adds an entry, so the entries stay in step with the printed lines.
        planned.push_back({match[1], match[2], match[3].matched ? std::stoi(match[3]) : 0,
                           match[4].matched ? std::stoi(match[4]) : 0});
    }
    return planned;
}

// The failure lines: every line but the summary.
std::vector<std::string> Failures(const std::string& err)
{
    std::vector<std::string> lines = Lines(err);
    // The summary is the last line and differs between a dry and a real run. There must be at
    // least one line, as pop_back on an empty vector is undefined.
    lines.pop_back();
    return lines;
}

TEST(BatchDryRun, ARealRunAfterwardsGivesThePrintedNamesAndSizes)
{
    TTemporaryFolder root;
    WriteTestPicture(root.File("seed.bmp"), 40, 30);
    ASSERT_EQ(RunBatch({"--format", "png", root.File("seed.bmp")}).Status, ExitSuccess);
    ASSERT_EQ(RunBatch({"--format", "jpg", root.File("seed.bmp")}).Status, ExitSuccess);
    ASSERT_EQ(RunBatch({"--format", "gif", root.File("seed.bmp")}).Status, ExitSuccess);
    // The sources share the stem "photo", so their outputs meet under one name and must be
    // numbered alike by both runs.
    fs::rename(root.File("seed.png"), root.File("photo.png"));
    fs::rename(root.File("seed.jpg"), root.File("photo.jpg"));
    fs::rename(root.File("seed.gif"), root.File("photo.gif"));
    fs::copy_file(std::string(ZV_TEST_DATA) + "/ico/two_sizes.ico", root.File("icon.ico"));  // made by ImageMagick
    // Moved last, because the three conversions above read seed.bmp.
    fs::rename(root.File("seed.bmp"), root.File("photo.bmp"));
    // Sides swapped against the 40 x 30 pictures, so a plan that gives two colliding sources each
    // other's output name fails the size check.
    WriteTestPicture(root.File("photo.ppm"), 30, 40);
    WriteTestPicture(root.File("twice.bmp"), 8, 8);

    // The order matters: the first case leaves the sources in place, and the second deletes them.
    // There twice.bmp is listed twice, so the dry run has to foresee what the real run meets at
    // the second mention, when the source has already been used up.
    const std::vector<std::vector<std::string>> cases = {
        {"--format", "png", "--no-overwrite", "--reduce", "50", root.Path()},
        {"--format", "gif", "--preset", "0", "--delete-originals", "--keep-going", root.File("twice.bmp"),
         root.File("twice.bmp"), root.File("photo.jpg"), root.File("photo.png"), root.File("photo.gif"),
         root.File("icon.ico")},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const TBatchOutcome dry = RunBatch(WithArguments({"--dry-run"}, arguments));
        const TBatchOutcome real = RunBatch(arguments);
        EXPECT_EQ(dry.Status, real.Status);
        EXPECT_EQ(Failures(dry.Err), Failures(real.Err));
        const std::vector<TPlannedLine> planned = PlannedLines(dry.Out);
        const std::vector<std::string> done = Lines(real.Out);
        // Stops the test on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(planned.size(), done.size()) << dry.Out << real.Out;
        for (size_t i = 0; i < done.size(); ++i) {
            // The real run tells of the original after a comma, where the dry run uses brackets;
            // that tail is cut, and a line without it stays whole.
            EXPECT_EQ(planned[i].Conversion, done[i].substr(0, done[i].find(", original ")));
            const std::unique_ptr<TPicture> output = LoadPicture(planned[i].Output);
            // A size the plan did not tell is 0 and fails here, so these cases also require that
            // each size is known in advance.
            EXPECT_EQ(planned[i].Width, output->Width()) << planned[i].Output;
            EXPECT_EQ(planned[i].Height, output->Height()) << planned[i].Output;
        }
    }
}

}  // namespace
