// zavoruvor-batch run as a program: its exit status, what it prints where,
// and the summary a user reads at the end.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/app/batch_output.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"
#include "tests/writers/writer_test_support.h"

namespace {

struct TProgramRun {
    int Status;
    std::string Out;
    std::string Err;
};

TProgramRun RunProgram(const std::string& arguments, const TTemporaryFolder& folder)
{
    const std::string errors = folder.File("stderr.txt");
    const TToolResult result =
        RunTool("{ " + std::string(ZV_BATCH_PROGRAM) + " " + arguments + " 2>" + Quoted(errors) + "; }");
    const std::vector<uint8_t> err = ReadWholeFile(errors);
    std::remove(errors.c_str());
    return {result.Status, std::string(result.Output.begin(), result.Output.end()),
            WithoutRunTime(std::string(err.begin(), err.end()))};
}

TEST(BatchProgram, ExitStatusAndSummaryTellHowTheRunWent)
{
    TTemporaryFolder folder;
    WriteTestPicture(folder.File("good.bmp"), 3, 2);
    WriteWholeFile(folder.File("bad.bmp"), {'B', 'M'});
    WriteTestPicture(folder.File("later.bmp"), 2, 2);
    const std::string files = Quoted(folder.File("good.bmp")) + " " + Quoted(folder.File("bad.bmp")) + " " +
                              Quoted(folder.File("later.bmp"));

    const TProgramRun stopped = RunProgram("--format=PNG " + files, folder);
    EXPECT_EQ(stopped.Status, 1);
    EXPECT_EQ(stopped.Out, folder.File("good.bmp") + " -> " + folder.File("good.png") + "\n");
    EXPECT_EQ(stopped.Err, "zavoruvor-batch: " + folder.File("bad.bmp") +
                               ": Stream read error.\n"
                               "zavoruvor-batch: 1 of 3 files converted, 1 failed, 1 not converted after the failure.\n");
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"bad.bmp", "good.bmp", "good.png", "later.bmp"}));

    const TProgramRun kept = RunProgram("--format jpeg --keep-going " + files, folder);
    EXPECT_EQ(kept.Status, 1);
    EXPECT_NE(kept.Err.find("zavoruvor-batch: 2 of 3 files converted, 1 failed.\n"), std::string::npos) << kept.Err;

    const TProgramRun fine = RunProgram("--format gif " + Quoted(folder.File("good.bmp")), folder);
    EXPECT_EQ(fine.Status, 0);
    EXPECT_EQ(fine.Err, "zavoruvor-batch: 1 of 1 files converted.\n");

    const TProgramRun wrong = RunProgram("--format tiff " + Quoted(folder.File("good.bmp")), folder);
    EXPECT_EQ(wrong.Status, 2);
    EXPECT_EQ(wrong.Out, "");
}

}  // namespace
