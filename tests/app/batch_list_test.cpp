// The list of a run from a file (--files-from), and a run split into parts
// (--shard K/N) that together do what one run does. The pictures are small
// bitmaps made by WriteTestPicture; those named .png or .jpg hold bitmap
// bytes too, which the readers recognise by their content.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/app/batch_output.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Drives the batch program through RunBatch with names given as arguments, in a list file or on
// standard input, and with runs cut by --shard, then compares printed lines, reports and files.
// Some helpers build the arguments; others turn results into values that can be compared. Results
// of the parts are gathered and sorted before they are held against the full list or a single run.
// Parts run one after another in the same folder, so a later one finds the outputs of earlier ones
// and must still name its own as a single run would.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Every file below Folder with its bytes, by its name relative to Folder.
std::map<std::string, std::vector<uint8_t>> FilesBelow(const std::string& folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    // Folders themselves are passed over, so an empty one makes no difference. Relative names as
    // keys let the trees of two different temporary folders be compared with ==, contents
    // included.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadWholeFile(entry.path().string());
    return files;
}

// The source of a report line: {"source": "NAME", "output": ...
std::string ReportedSource(const std::string& line)
{
    const std::string start = "{\"source\": \"";
    // The length is the distance from the end of the opening text to the closing quote: {"source":
    // "/t/a.bmp", "output": ... gives /t/a.bmp. JSON escapes in a name are left as they stand.
    return line.substr(start.size(), line.find("\", \"output\"") - start.size());
}

std::vector<std::string> InFolder(const TTemporaryFolder& folder, const std::vector<std::string>& names)
{
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(folder.File(name));
    return paths;
}

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Each part gets the full list and has to take account of names claimed by files it does not
// convert. With --no-overwrite, x.bmp must become "x (2).jpg" even where x.png falls to another
// part; with the suffix, the output of a.bmp would be a_web.jpg, which is a listed source.
TEST(BatchList, PartsTogetherNameNumberAndProtectLikeOneRun)
{
    // Names that meet: x.png and x.bmp give x.jpg, numbered x (2).jpg, which
    // is also the plain output of x (2).bmp; a.jpg and a_web.jpg are listed
    // sources that outputs must not replace, or replace in place.
    const std::vector<std::string> names = {"a.jpg", "x.png", "x.bmp", "x (2).bmp", "sub/x.bmp", "a.bmp",
                                            "a_web.jpg", "b.bmp", "c.bmp"};
    // "{folder}" stands for the folder of the run's copy.
    const std::vector<std::vector<std::string>> optionSets = {
        {"--no-overwrite"},
        {"--suffix", "_web"},
        {"--in-place"},
        {"--in-place", "--delete-permanently"},
        {"--output-dir", "{folder}out", "--no-overwrite"},
    };
    constexpr int Parts = 4;
    for (const std::vector<std::string>& options : optionSets) {
        SCOPED_TRACE(testing::PrintToString(options));
        // Two folders with the same files: one is converted by a single run, the other by the four
        // parts in turn.
        TTemporaryFolder whole, split;
        for (const TTemporaryFolder* folder : {&whole, &split}) {
            fs::create_directory(folder->File("sub"));
            for (const std::string& name : names)
                WriteTestPicture(folder->File(name), 3, 2);
        }
        // The options come first, then the names in the same order for both folders. The folder's
        // path ends with its separator, so "{folder}out" becomes a folder inside it.
        const auto inFolder = [&](const TTemporaryFolder& folder) {
            std::vector<std::string> arguments;
            for (const std::string& option : options)
                arguments.push_back(Replaced(option, "{folder}", folder.Path()));
            return Joined(arguments, InFolder(folder, names));
        };
        const TBatchOutcome one = RunBatch(inFolder(whole));
        ASSERT_EQ(one.Status, ExitSuccess) << one.Err;

        std::vector<std::string> linesOfParts;
        int partsWithFiles = 0;
        for (int part = 0; part < Parts; ++part) {
            const TBatchOutcome outcome =
                RunBatch(Joined({"--shard", std::to_string(part) + "/" + std::to_string(Parts)}, inFolder(split)));
            ASSERT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
            // The printed paths are moved to the other folder, otherwise no line of a part could
            // equal one of the single run.
            const std::vector<std::string> lines = Lines(Replaced(outcome.Out, split.Path(), whole.Path()));
            linesOfParts.insert(linesOfParts.end(), lines.begin(), lines.end());
            partsWithFiles += !lines.empty();
        }
        // If one part took the whole list, the comparisons below would hold without testing any
        // division.
        EXPECT_GT(partsWithFiles, 1);
        std::vector<std::string> linesOfOne = Lines(one.Out);
        // Which part takes which file is left open, so only the sorted lines are compared. Repeats
        // survive sorting: a file converted by two parts would show as an extra line.
        std::sort(linesOfOne.begin(), linesOfOne.end());
        std::sort(linesOfParts.begin(), linesOfParts.end());
        EXPECT_EQ(linesOfParts, linesOfOne);
        // Covers what the lines do not tell: the bytes of the outputs, and which sources were
        // replaced or removed.
        EXPECT_EQ(FilesBelow(split.Path()), FilesBelow(whole.Path()));
    }
}

// Names on the command line come first, then those of the list in its own order. The cases are dry
// runs, so they can share one folder without leaving outputs for each other.
TEST(BatchList, ListedNamesFollowThoseOfTheCommandLine)
{
    TTemporaryFolder folder;
    fs::create_directory(folder.File("sub"));
    for (const char* name : {"a.bmp", "b.bmp", "-dash.bmp", "sub/c.bmp", "new\nline.bmp"})
        WriteTestPicture(folder.File(name), 3, 2);
    const std::string path = folder.Path();
    // A name that starts with "-" is a name in a list; a folder stands for its
    // pictures; empty names are skipped.
    const std::string nulSeparated =
        path + "b.bmp\0\0"s + path + "-dash.bmp\0"s + path + "sub\0"s + path + "new\nline.bmp";
    // The name with a newline is left out, as it would be read as two names here; this list
    // therefore yields four files with a.bmp, not five.
    const std::string lineSeparated = path + "b.bmp\n\n" + path + "-dash.bmp\n" + path + "sub";
    WriteWholeFile(folder.File("list.txt"), {lineSeparated.begin(), lineSeparated.end()});

    const std::vector<std::string> expected = {"a.bmp", "b.bmp", "-dash.bmp", "sub/c.bmp", "new\nline.bmp"};
    struct Case {
        std::vector<std::string> Arguments;
        std::string StandardInput;
        // How many entries of the expected names, counted from the front, this case must print.
        size_t Listed;
    };
    const Case cases[] = {
        {{"--files-from", "-", "-0"}, nulSeparated, 5},
        {{"--null", "--files-from=-"}, nulSeparated, 5},
        {{"--files-from", folder.File("list.txt")}, "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Arguments));
        const TBatchOutcome outcome =
            RunBatch(Joined({"--dry-run", "--format", "png", folder.File("a.bmp")}, c.Arguments), c.StandardInput);
        EXPECT_EQ(outcome.Status, ExitSuccess) << outcome.Err;
        std::string printed;
        for (size_t i = 0; i < c.Listed; ++i)
            printed += path + expected[i] + " -> " + path + expected[i].substr(0, expected[i].size() - 4) + ".png\n";
        EXPECT_EQ(outcome.Out, printed);
    }
}

// A readable picture is named next to the bad list, so the empty output and the unchanged folder
// show that the run stopped before converting even that one.
TEST(BatchList, AListThatCannotBeReadStopsTheRunBeforeAnyFile)
{
    TTemporaryFolder folder;
    WriteTestPicture(folder.File("a.bmp"), 3, 2);
    const std::pair<std::string, std::string> cases[] = {
        {folder.File("missing.txt"), "\"" + folder.File("missing.txt") + "\": No such file or directory"},
        {folder.Path(), "\"" + folder.Path() + "\": it is a folder"},
    };
    for (const auto& [list, named] : cases) {
        const TBatchOutcome outcome = RunBatch({"--files-from", list, folder.File("a.bmp")});
        EXPECT_EQ(outcome.Status, ExitUsage);
        EXPECT_EQ(outcome.Out, "");
        EXPECT_EQ(outcome.Err, "zavoruvor-batch: Cannot read the list of files " + named + ".\n");
    }
    // Two line ends hold only empty names, which are skipped, and no file is named on the command
    // line, so nothing is left to convert.
    const TBatchOutcome empty = RunBatch({"--files-from", "-"}, "\n\n");
    EXPECT_EQ(empty.Status, ExitUsage);
    EXPECT_EQ(empty.Err, "zavoruvor-batch: No files given: the list of --files-from is empty (see --help)\n");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"a.bmp"});
}

TEST(BatchList, APartSumsUpPlansAndReportsItsFilesOnly)
{
    TTemporaryFolder folder;
    const std::vector<std::string> files = InFolder(folder, {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "f.bmp"});
    for (const std::string& file : files)
        WriteTestPicture(file, 3, 2);
    std::vector<std::string> reported, planned;
    for (int part = 0; part < 2; ++part) {
        const std::string shard = std::to_string(part) + "/2";
        // The plan is made before the real run of the same part, while that part's outputs do not
        // exist yet.
        const TBatchOutcome dryRun = RunBatch(Joined({"--dry-run", "--shard", shard}, files));
        const std::string report = folder.File("report-" + std::to_string(part) + ".jsonl");
        const TBatchOutcome run = RunBatch(Joined({"--shard=" + shard, "--report", report}, files));
        ASSERT_EQ(run.Status, ExitSuccess) << run.Err;
        const std::vector<std::string> converted = Lines(run.Out);
        // The number comes from the printed lines, so the test does not fix how many files each
        // part gets, only that the summary counts the part's files and not all six.
        const std::string count = std::to_string(converted.size());
        EXPECT_EQ(run.Err, "zavoruvor-batch: " + count + " of " + count + " files converted.\n");
        // With no resizing or deletion asked for, the plan adds no size or note, so the lines must
        // agree in full.
        EXPECT_EQ(Lines(dryRun.Out), converted);
        EXPECT_NE(dryRun.Err.find("dry run: " + count + " of " + count + " files"), std::string::npos) << dryRun.Err;
        for (const std::string& line : converted)
            planned.push_back(line.substr(0, line.find(" -> ")));
        const std::vector<uint8_t> lines = ReadWholeFile(report);
        for (const std::string& line : Lines({lines.begin(), lines.end()}))
            reported.push_back(ReportedSource(line));
    }
    std::sort(reported.begin(), reported.end());
    std::sort(planned.begin(), planned.end());
    // The list of files is already in alphabetical order, so the sorted results can be compared
    // with it directly. A file missing from both parts, or handled by both, makes them differ.
    EXPECT_EQ(reported, files);
    EXPECT_EQ(planned, files);

    // A part that gets no file of a short list has done its share.
    TTemporaryFolder single;
    WriteTestPicture(single.File("only.bmp"), 3, 2);
    int emptyParts = 0;
    for (const char* shard : {"0/2", "1/2"}) {
        const TBatchOutcome outcome = RunBatch({"--shard", shard, single.File("only.bmp")});
        EXPECT_EQ(outcome.Status, ExitSuccess);
        // Which part stays empty is not assumed; the sum only requires that exactly one of the two
        // does.
        emptyParts += outcome.Err == "zavoruvor-batch: 0 of 0 files converted.\n";
    }
    EXPECT_EQ(emptyParts, 1);
}

}  // namespace
