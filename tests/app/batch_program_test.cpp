// zavoruvor-batch run as a program: its exit status, what it prints where,
// and the summary a user reads at the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "app/picture_loading.h"
#include "platform/exceptions.h"
#include "platform/file_names.h"
#include "platform/picture.h"

#include "tests/app/batch_output.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"
#include "tests/formats/writer_test_support.h"

namespace {

struct TProgramRun {
    int Status;
    std::string Out;
    std::string Err;
};

// Environment: assignments the program runs with, as "NAME=VALUE ...".
TProgramRun RunProgram(const std::string& arguments, const TTemporaryFolder& folder,
                       const std::string& environment = {})
{
    // RunTool hands back a single output, so the errors travel through a file. It is removed as
    // soon as it is read, because tests compare the folder's exact contents after a run.
    const std::string errors = folder.File("stderr.txt");
    // The assignments stand right before the program, so the shell sets them for this command
    // alone. The arguments reach the shell as they are, so callers must quote their paths.
    const TToolResult result = RunTool("{ " + environment + " " + std::string(ZV_BATCH_PROGRAM) + " " + arguments +
                                       " 2>" + Quoted(errors) + "; }");
    const std::vector<uint8_t> err = ReadWholeFile(errors);
    std::remove(errors.c_str());
    return {result.Status, std::string(result.Output.begin(), result.Output.end()),
            WithoutRunTime(std::string(err.begin(), err.end()))};
}

// Starts the program with Arguments as a child process; PrepareChild runs in
// the child before.
pid_t StartProgram(std::vector<std::string> arguments, const std::function<void()>& prepareChild)
{
    // No shell stands in between, so the number returned is that of the started program itself and
    // a signal sent to it reaches the right process. The caller has to reap it with waitpid.
    const pid_t child = ::fork();
    if (child == 0) {
        prepareChild();
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        // The null pointer ends the list for execv, which returns only if it fails. _exit then
        // ends the child with 127, without running the exit handlers or flushing the buffers it
        // copied from the test.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

size_t FilesEndingIn(const TTemporaryFolder& folder, const std::string& extension)
{
    size_t count = 0;
    for (const std::string& name : FolderEntries(folder.Path()))
        count += name.ends_with(extension);
    return count;
}

// What a killed run may leave: sources, and whole outputs only.
void ExpectSourcesAndWholeOutputs(const TTemporaryFolder& folder, const std::string& source,
                                  const std::string& output, int width)
{
    for (const std::string& name : FolderEntries(folder.Path())) {
        SCOPED_TRACE(name);
        // A stranger, such as a temporary file, ends this helper at once but not the calling test,
        // which goes on after the call.
        ASSERT_TRUE(name.ends_with(source) || name.ends_with(output));
        if (!name.ends_with(output))
            continue;
        try {
            EXPECT_EQ(LoadPicture(folder.File(name))->Width(), width);
        } catch (const Exception& error) {
            ADD_FAILURE() << error.Message();
        }
    }
}

TEST(BatchProgram, ExitStatusAndSummaryTellHowTheRunWent)
{
    TTemporaryFolder folder;
    WriteTestPicture(folder.File("good.bmp"), 3, 2);
    // Two bytes are no complete bitmap header, so reading this file fails. Standing between two
    // good ones, it shows what a run does before and after a failure.
    WriteWholeFile(folder.File("bad.bmp"), {'B', 'M'});
    WriteTestPicture(folder.File("later.bmp"), 2, 2);
    const std::string files = Quoted(folder.File("good.bmp")) + " " + Quoted(folder.File("bad.bmp")) + " " +
                              Quoted(folder.File("later.bmp"));

    const TProgramRun stopped = RunProgram("--format=PNG " + files, folder);
    EXPECT_EQ(stopped.Status, 1);
    EXPECT_EQ(stopped.Out, folder.File("good.bmp") + " -> " + folder.File("good.png") + "\n");
    // The counts account for all 3 files: good.bmp converted, bad.bmp failed, and later.bmp not
    // tried, since the run stopped before it.
    EXPECT_EQ(stopped.Err, "zavoruvor-batch: " + folder.File("bad.bmp") +
                               ": Stream read error: the file ends early, within its header.\n"
                               "zavoruvor-batch: 1 of 3 files converted, 1 failed, 1 not converted after the failure.\n");
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"bad.bmp", "good.bmp", "good.png", "later.bmp"}));

    // With --keep-going later.bmp converts too, which makes 2 of 3, yet the one failure still
    // decides the status. Err also holds the line about bad.bmp, so the summary is searched for.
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

    // The child's standard output is dropped to keep its lines out of the test's own. The wait
    // that follows also ends once waitpid no longer returns 0, so a program that stops early
    // cannot hang it.
    const pid_t child = StartProgram(arguments, [] { ::freopen("/dev/null", "w", stdout); });
    // Killed once the first output is in place.
    while (FilesEndingIn(folder, ".png") == 0 && ::waitpid(child, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    ExpectSourcesAndWholeOutputs(folder, ".ppm", ".png", 1200);
    EXPECT_GT(FilesEndingIn(folder, ".png"), 0u);

    std::string files;
    for (const std::string& source : sources)
        files += " " + Quoted(folder.File(source));
    // The list already begins with a space. Outputs left by the killed run are replaced under
    // their own names rather than numbered, which keeps the count at 12.
    const TProgramRun later = RunProgram("--format png" + files, folder);
    EXPECT_EQ(later.Status, 0) << later.Err;
    EXPECT_EQ(FilesEndingIn(folder, ".png"), sources.size());
    // 12 sources and 12 outputs make 24; a temporary file left by either run would be one more.
    EXPECT_EQ(FolderEntries(folder.Path()).size(), 2 * sources.size());
}

TEST(BatchProgram, DeletedOriginalsGoToTheTrashWhereFileManagersRestoreThem)
{
    TTemporaryFolder folder;
    const std::string photo = folder.File("photo.bmp");
    WriteTestPicture(photo, 3, 2);
    const std::vector<uint8_t> original = ReadWholeFile(photo);
    // The trash lies under XDG_DATA_HOME, so pointing that into the test's folder keeps the user's
    // own trash out of it.
    const std::string dataHome = folder.File("data-home");

    const TProgramRun run =
        RunProgram("--format png --delete-originals " + Quoted(photo), folder, "XDG_DATA_HOME=" + Quoted(dataHome));
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, photo + " -> " + folder.File("photo.png") + ", original moved to the trash\n");
    EXPECT_FALSE(std::filesystem::exists(photo));

    // The freedesktop.org trash: the file, and where it came from.
    const std::string trashed = dataHome + "/Trash/files/photo.bmp";
    EXPECT_EQ(ReadWholeFile(trashed), original);
    const std::vector<uint8_t> info = ReadWholeFile(dataHome + "/Trash/info/photo.bmp.trashinfo");
    const std::string infoText(info.begin(), info.end());
    EXPECT_EQ(infoText.rfind("[Trash Info]\nPath=" + photo + "\nDeletionDate=", 0), 0u) << infoText;
    std::filesystem::rename(trashed, photo);
    EXPECT_EQ(ReadWholeFile(photo), original);
}

// Started with Output as standard output; the exit status.
int RunWithStandardOutput(std::vector<std::string> arguments, int output, const std::string& errors)
{
    // The lambda may refer to this function's variables: it runs in the forked child, which has
    // its own copy of them. The test's own standard output and error stay as they are.
    const pid_t child = StartProgram(std::move(arguments), [&] {
        ::dup2(output, STDOUT_FILENO);
        ::freopen(errors.c_str(), "w", stderr);
    });
    int status = 0;
    ::waitpid(child, &status, 0);
    // Follows the shell's convention: a program ended by SIGPIPE, signal 13, gives 141, which
    // cannot be mistaken for an exit status of 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A reader that stopped early, or a full disk, must not end the run between
// files, nor pass for a run whose report was read.
TEST(BatchProgram, AReportThatCannotBeWrittenFailsTheRunButEveryFileConverts)
{
    // With its reading end closed, the pipe answers a write with SIGPIPE or, if that is ignored,
    // with EPIPE. /dev/full opens normally and fails a write with ENOSPC.
    int closedPipe[2];
    ASSERT_EQ(::pipe(closedPipe), 0);
    ::close(closedPipe[0]);
    const int full = ::open("/dev/full", O_WRONLY);
    for (const int output : {closedPipe[1], full}) {
        SCOPED_TRACE(output == full ? "full" : "closed pipe");
        TTemporaryFolder folder;
        std::vector<std::string> arguments = {ZV_BATCH_PROGRAM, "--format", "png", "--jobs", "2"};
        for (const char* name : {"1.bmp", "2.bmp", "3.bmp", "4.bmp"}) {
            WriteTestPicture(folder.File(name), 2, 2);
            arguments.push_back(folder.File(name));
        }
        const std::string errors = folder.File("stderr.txt");
        EXPECT_EQ(RunWithStandardOutput(arguments, output, errors), 1);
        const std::vector<uint8_t> err = ReadWholeFile(errors);
        EXPECT_EQ(WithoutRunTime(std::string(err.begin(), err.end())),
                  "zavoruvor-batch: the list of converted files could not be written to standard output\n"
                  "zavoruvor-batch: 4 of 4 files converted.\n");
        // 4 sources, 4 outputs and stderr.txt, which lies in the same folder.
        EXPECT_EQ(FolderEntries(folder.Path()).size(), 9u);
    }
    ::close(closedPipe[1]);
    ::close(full);
}

// The calls strace saw, each once complete, in the order they completed:
// a call another thread interrupted is joined with its resumption.
std::vector<std::string> CompletedCalls(const std::string& log)
{
    // The log is read afresh at each call and may still be growing. A last line cut short has no
    // result yet, so it does not pass the callers' test for an ending of "= 0".
    const std::vector<uint8_t> bytes = ReadWholeFile(log);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, std::string> unfinished;  // by thread
    std::vector<std::string> calls;
    for (std::string line; std::getline(lines, line);) {
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string thread = line.substr(0, space);
        std::string call = line.substr(space + 1);
        while (call.starts_with(" "))
            call.erase(0, 1);
        if (const size_t cut = call.find(" <unfinished ...>"); cut != std::string::npos) {
            unfinished[thread] = call.substr(0, cut);
        } else if (call.starts_with("<... ")) {
            // The 8 skips the word "resumed" and its bracket. A stored "fsync(5" and a resumption
            // that goes on with ") = 0" give "fsync(5) = 0".
            calls.push_back(unfinished[thread] + call.substr(call.find("resumed>") + 8));
        } else {
            calls.push_back(call);
        }
    }
    return calls;
}

// The text of the call's quoted argument of that number, counted from 0.
std::string QuotedArgument(const std::string& call, size_t number)
{
    size_t from = 0;
    // Arguments without quotes are not counted: in linkat(AT_FDCWD, "x", AT_FDCWD, "y", 0) number
    // 0 is x and number 1 is y. Past the last one the result is empty.
    for (size_t i = 0;; ++i) {
        const size_t open = call.find('"', from);
        const size_t close = open == std::string::npos ? open : call.find('"', open + 1);
        if (close == std::string::npos)
            return {};
        if (i == number)
            return call.substr(open + 1, close - open - 1);
        from = close + 1;
    }
}

std::string HandlePath(const std::string& call)
{
    const size_t open = call.find('<');
    return call.substr(open + 1, call.find('>', open) - open - 1);
}

// Each original deleted only after its output's bytes were synced, the
// output linked into place and its folder synced.
void ExpectSyncedBeforeEachDeletion(const std::vector<std::string>& calls, size_t& deletions)
{
    std::set<std::string> syncedUnnamed;  // handles of unnamed files, by number
    std::map<std::string, size_t> linkedOutputs;
    std::map<std::string, size_t> lastFolderSync;
    for (size_t i = 0; i < calls.size(); ++i) {
        const std::string& call = calls[i];
        if (!call.ends_with("= 0"))
            continue;
        if (call.starts_with("fsync(")) {
            const std::string handle = call.substr(6, call.find('<') - 6), path = HandlePath(call);
            // A file without a name is shown as deleted and is known by its handle. Other paths
            // are filed as folders, with the closing slash that the lookup by ExtractFilePath
            // below needs; a later sync replaces the earlier index.
            if (call.find(">(deleted)") != std::string::npos)
                syncedUnnamed.insert(handle);
            else
                lastFolderSync[path + "/"] = i;
        } else if (call.starts_with("linkat(")) {
            // An unnamed file gets its name by a link from /proc/self/fd, so the end of the first
            // path is the handle that was synced.
            const std::string handle = QuotedArgument(call, 0).substr(std::string("/proc/self/fd/").size());
            const std::string output = QuotedArgument(call, 1);
            if (ExtractFileName(output).starts_with("."))
                continue;
            // Erasing makes one sync good for one link. Handle numbers are reused after a close,
            // so the next file under the same number needs a sync of its own.
            EXPECT_EQ(syncedUnnamed.erase(handle), 1u) << output << " linked before its bytes were synced";
            linkedOutputs[output] = i;
        } else if (call.starts_with("unlink(")) {
            const std::string source = QuotedArgument(call, 0);
            const std::string output = source.substr(0, source.rfind('.')) + ".bmp";
            SCOPED_TRACE(source);
            ASSERT_EQ(linkedOutputs.count(output), 1u) << "deleted before its output was in place";
            const auto folderSync = lastFolderSync.find(ExtractFilePath(output));
            // The folder's sync must follow the link: with the link at index 7, a sync at 5 proves
            // nothing and one at 9 does. The deletion is later than either, since the loop has
            // only now come to it.
            EXPECT_TRUE(folderSync != lastFolderSync.end() && folderSync->second > linkedOutputs[output])
                << "deleted before the output's folder was synced";
            ++deletions;
        }
    }
}

TEST(BatchProgram, NoOriginalIsDeletedBeforeItsOutputIsOnTheDisk)
{
    if (RunTool("strace -f -o /dev/null true").Status != 0)
        GTEST_SKIP() << "strace cannot trace here";
    // The trace has a folder of its own because ExpectSourcesAndWholeOutputs accepts nothing but
    // sources and outputs.
    TTemporaryFolder folder, traceFolder;
    const std::string trace = traceFolder.File("trace.txt");
    // execv does not search PATH, hence the full path of strace. -f follows the threads of the
    // program and -y adds the paths that HandlePath reads.
    std::vector<std::string> arguments = {"/usr/bin/strace", "-f", "-y", "-qq", "-o", trace,
                                          "-e", "trace=fsync,fdatasync,linkat,rename,renameat2,unlink,unlinkat",
                                          ZV_BATCH_PROGRAM, "--jobs", "2", "--format", "bmp", "--delete-permanently"};
    for (int i = 0; i < 10; ++i) {
        WriteTestPicture(folder.File(std::to_string(i) + ".ppm"), 600, 400);
        arguments.push_back(folder.File(std::to_string(i) + ".ppm"));
    }
    const pid_t tracer = StartProgram(arguments, [] {
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // leak checks cannot run under a tracer
        ::freopen("/dev/null", "w", stdout);
    });
    // Killed once the first original is gone and the tracer has written the
    // deletion down: the tracer writes a call once it returns, so a kill
    // right after the file went could leave it out of the trace.
    const auto deletionTraced = [&] {
        return std::ranges::any_of(CompletedCalls(trace), [](const std::string& call) {
            return call.starts_with("unlink(") && call.ends_with("= 0");
        });
    };
    while ((FilesEndingIn(folder, ".ppm") == 10 || !deletionTraced()) && ::waitpid(tracer, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The program is the tracer's child and is killed in its place: the tracer then sees it end,
    // completes the trace and exits. The list must be read while the tracer is still there.
    std::ifstream children("/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children");
    for (pid_t program; children >> program;)
        ::kill(program, SIGKILL);
    ::waitpid(tracer, nullptr, 0);

    size_t deletions = 0;
    ExpectSyncedBeforeEachDeletion(CompletedCalls(trace), deletions);
    EXPECT_GT(deletions, 0u);
    ExpectSourcesAndWholeOutputs(folder, ".ppm", ".bmp", 600);
}

}  // namespace
