// How --shard K/N splits the list: files whose outputs could meet share a
// part, every file is in one part in list order, and every machine makes the
// same parts. The names are never opened; no file is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/batch_command_line.h"
#include "app/batch_shard.h"
#include "tests/test_files.h"

namespace {

// Counts that show a key left out: two different keys would rarely fall
// into one part for all of them.
constexpr int PartCounts[] = {2, 3, 4, 5, 7, 16, 1000};

// The files of Apart could meet none of Together, so for some count of parts
// they fall into another part: parts spread the work as far as they can.
TEST(BatchShard, FilesWhoseOutputsCouldMeetShareAPartAndNoOthers)
{
    struct Case {
        const char* Why;
        std::vector<std::string> Arguments;  // options, then the files
        std::vector<std::string> Together;
        std::vector<std::string> Apart;
    };
    const Case cases[] = {
        {"one output name", {"a.png", "a.bmp", "a.jpeg", "b.png"}, {"a.png", "a.bmp", "a.jpeg"}, {"b.png"}},
        {"a source replaced in place is another's output", {"--in-place", "a.png", "a.jpg"}, {"a.png", "a.jpg"}, {}},
        {"the same with another target", {"--format=png", "a.jpg", "a.png"}, {"a.jpg", "a.png"}, {}},
        {"numbered outputs take the names of listed files, but only (2) to (100)",
         {"--no-overwrite", "p.png", "p.bmp", "p (2).png", "p (2) (3).tif", "p (100).bmp", "p (1).png",
          "p (101).png", "p (x).png"},
         {"p.png", "p.bmp", "p (2).png", "p (2) (3).tif", "p (100).bmp"},
         {"p (1).png", "p (101).png", "p (x).png"}},
        {"spellings of one folder, and letter case", {"./d/a.png", "d/x/../a.bmp", "D/A.tif", "e/a.png"},
         {"./d/a.png", "d/x/../a.bmp", "D/A.tif"}, {"e/a.png"}},
        {"a listed output of an earlier run with the suffix, and its own output",
         {"--suffix", "_web", "a.png", "a_web.jpg", "a_web_web.JPG", "b_web.png"},
         {"a.png", "a_web.jpg", "a_web_web.JPG"}, {"b_web.png"}},
        {"one output folder", {"--output-dir", "out", "s/a.png", "s/a.bmp", "t/a.png"}, {"s/a.png", "s/a.bmp"},
         {"t/a.png"}},
        {"a listed file in the output folder", {"--output-dir", "out", "a.png", "out/a.jpg"}, {"a.png", "out/a.jpg"},
         {}},
    };
    for (const Case& c : cases) {
        const TBatchCommand command = ParseBatchCommandLine(c.Arguments);
        std::map<std::string, bool> everApart;
        for (const int count : PartCounts) {
            const std::vector<int> shards = ShardOfEachFile(command.Files, command.Options, count);
            const auto shardOf = [&](const std::string& file) {
                const auto at = std::find(command.Files.begin(), command.Files.end(), file);
                return shards.at(static_cast<size_t>(at - command.Files.begin()));
            };
            for (const std::string& file : c.Together)
                EXPECT_EQ(shardOf(file), shardOf(c.Together.front())) << c.Why << ": " << file << ", " << count;
            for (const std::string& file : c.Apart)
                everApart[file] |= shardOf(file) != shardOf(c.Together.front());
        }
        for (const std::string& file : c.Apart)
            EXPECT_TRUE(everApart[file]) << c.Why << ": " << file;
    }
}

TEST(BatchShard, EveryFileIsInOnePartInListOrder)
{
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i)
        files.push_back("photos/" + std::to_string(i * 7 % 40) + ".png");
    const int count = 4;
    std::vector<std::string> together;
    for (int index = 0; index < count; ++index) {
        const std::vector<std::string> part = FilesOfShard(files, TConversionOptions(), {index, count});
        EXPECT_FALSE(part.empty()) << index;
        together.insert(together.end(), part.begin(), part.end());
        // List order within the part.
        std::vector<std::string> inOrder;
        std::copy_if(files.begin(), files.end(), std::back_inserter(inOrder),
                     [&](const std::string& file) { return std::count(part.begin(), part.end(), file) == 1; });
        EXPECT_EQ(part, inOrder);
    }
    std::sort(together.begin(), together.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(together, files);
    EXPECT_EQ(FilesOfShard(files, TConversionOptions(), {0, 1}), files);
}

TEST(BatchShard, EveryMachineMakesTheSameParts)
{
    // The hash is FNV-1a, 64 bits; these are its published values.
    EXPECT_EQ(StableHash(""), 0xcbf29ce484222325u);
    EXPECT_EQ(StableHash("a"), 0xaf63dc4c8601ec8cu);
    EXPECT_EQ(StableHash("foobar"), 0x85944171f73967e8u);

    // The current folder, in which an output folder is found, changes nothing.
    TTemporaryFolder first, second;
    const std::vector<std::string> arguments = {"--output-dir", "out", "a/x.png", "a/b/y.png", "c/z.png", "w.png"};
    const std::filesystem::path start = std::filesystem::current_path();
    std::vector<std::vector<int>> parts;
    for (const TTemporaryFolder* folder : {&first, &second}) {
        std::filesystem::current_path(folder->Path());
        const TBatchCommand command = ParseBatchCommandLine(arguments);
        parts.push_back(ShardOfEachFile(command.Files, command.Options, 1000));
    }
    std::filesystem::current_path(start);
    EXPECT_EQ(parts[0], parts[1]);
}

}  // namespace
