// zavoruvor-batch run as a program: its exit status, what it prints where,
// and the summary a user reads at the end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/picture_loading.h"
#include "platform/exceptions.h"
#include "platform/picture.h"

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

// Killed in the middle of a run with two jobs, the program leaves its sources
// and complete outputs only: no partial output and no temporary file, so a
// later run over the same files simply converts them.
TEST(BatchProgram, AKilledRunLeavesNothingALaterRunTripsOver)
{
    TTemporaryFolder folder;
    std::vector<std::string> sources;
    for (int i = 0; i < 12; ++i) {
        sources.push_back(std::to_string(i) + ".ppm");
        WriteTestPicture(folder.File(sources.back()), 1200, 900);
    }
    std::vector<std::string> arguments = {ZV_BATCH_PROGRAM, "--jobs", "2", "--format", "png"};
    for (const std::string& source : sources)
        arguments.push_back(folder.File(source));

    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::freopen("/dev/null", "w", stdout);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Killed once the first output is in place.
    const auto outputs = [&] {
        size_t count = 0;
        for (const std::string& name : FolderEntries(folder.Path()))
            count += name.ends_with(".png");
        return count;
    };
    while (outputs() == 0 && ::waitpid(child, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    for (const std::string& name : FolderEntries(folder.Path())) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(name.ends_with(".ppm") || name.ends_with(".png"));
        if (name.ends_with(".png")) {
            try {
                EXPECT_EQ(LoadPicture(folder.File(name))->Width(), 1200);
            } catch (const Exception& error) {
                ADD_FAILURE() << error.Message();
            }
        }
    }
    EXPECT_GT(outputs(), 0u);

    std::string files;
    for (const std::string& source : sources)
        files += " " + Quoted(folder.File(source));
    const TProgramRun later = RunProgram("--format png" + files, folder);
    EXPECT_EQ(later.Status, 0) << later.Err;
    EXPECT_EQ(outputs(), sources.size());
    EXPECT_EQ(FolderEntries(folder.Path()).size(), 2 * sources.size());
}

}  // namespace
