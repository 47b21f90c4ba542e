/*
 * Feeds made-up readings, in the text form the kernel gives them, to the memory estimate, its
 * message and its check, so the expected numbers do not depend on the machine. The last two tests
 * use real bitmaps instead: a forked child lowers its own address space limit, tries the
 * allocations and sends back what happened as text through a pipe. The parent matches that text,
 * so the limit never touches the other tests.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/memory_budget.h"

namespace {

// The figure is in units of 1024 bytes despite the "kB" label, so 1'000'000 here means
// 1'024'000'000 bytes in the expectations.
std::string Meminfo(uint64_t availableKib)
{
    return "MemTotal:       32000000 kB\nMemFree:         1000000 kB\nMemAvailable:   " +
           std::to_string(availableKib) + " kB\nBuffers:          100000 kB\n";
}

// Only the first number, the total size in pages, varies; multiplied by the page size it gives the
// address space in use.
std::string Statm(uint64_t pages)
{
    return std::to_string(pages) + " 2000 1000 100 0 3000 0\n";
}

TEST(MemoryBudget, TheSmallestBoundOfTheReadableSourcesCounts)
{
    // Readings are, in order: the address space limit, the statm text, the page size, one {limit,
    // usage, statistics} triple per cgroup level, and the meminfo text. An Available of nullopt
    // means that no source gave a bound, which differs from 0, where nothing is left.
    struct TCase {
        const char* Name;
        TMemoryReadings Readings;
        std::optional<uint64_t> Available;
    };
    // Each bound is a limit less its usage, and the smallest one wins. In "address space limit
    // smallest" the candidates are 3'000'000'000 - 1'024'000'000 = 1'976'000'000, the cgroup's
    // 4'000'000'000 and MemAvailable's 8'192'000'000. Inactive file cache is added back:
    // 2'000'000'000 - 1'900'000'000 + 900'000'000 = 1'000'000'000. Usage above a limit gives 0
    // rather than wrapping around, and unreadable usage leaves the whole limit.
    const TCase cases[] = {
        {"no source", {}, std::nullopt},
        {"texts that are no numbers are left out",
         {std::nullopt, "", 4096, {{"12abc\n", "5\n", ""}}, "MemAvailable:   lots kB\n"},
         std::nullopt},
        {"memory.max says max", {std::nullopt, "", 4096, {{"max\n", "5\n", ""}}, Meminfo(1'000'000)}, 1'024'000'000},
        {"address space limit smallest",
         {3'000'000'000, Statm(250'000), 4096, {{"5000000000\n", "1000000000\n", ""}}, Meminfo(8'000'000)},
         3'000'000'000 - 250'000 * 4096},
        {"cgroup smallest",
         {8'000'000'000, Statm(1000), 4096, {{"2000000000\n", "500000000\n", ""}}, Meminfo(8'000'000)},
         1'500'000'000},
        {"a cgroup above limits more than the process's own",
         {std::nullopt, "", 4096, {{"max\n", "100\n", ""}, {"1000000000\n", "400000000\n", ""}}, Meminfo(8'000'000)},
         600'000'000},
        {"MemAvailable smallest",
         {8'000'000'000, Statm(1000), 4096, {{"5000000000\n", "1000000000\n", ""}}, Meminfo(500'000)},
         512'000'000},
        {"inactive file cache counts as free",
         {std::nullopt, "", 4096,
          {{"2000000000\n", "1900000000\n", "anon 1000\ninactive_file 900000000\nactive_file 5\n"}}, ""},
         1'000'000'000},
        {"version 1 counts the cache of the cgroups below",
         {std::nullopt, "", 4096,
          {{"2000000000\n", "1900000000\n", "inactive_file 100\ntotal_inactive_file 900000000\n"}}, ""},
         1'000'000'000},
        {"cgroup usage above its limit", {std::nullopt, "", 4096, {{"1000000000\n", "1200000000\n", ""}}, ""}, 0},
        {"address space in use above its limit", {1'000'000'000, Statm(300'000), 4096, {}, Meminfo(8'000'000)}, 0},
        {"address space limit with unreadable usage", {3'000'000'000, "garbage", 4096, {}, Meminfo(8'000'000)},
         3'000'000'000},
        {"cgroup limit with unreadable usage", {std::nullopt, "", 4096, {{"2500000000\n", "", ""}}, ""},
         2'500'000'000},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AvailableMemory(c.Readings), c.Available) << c.Name;
}

TEST(MemoryBudget, FindsTheCgroupOfEachVersion)
{
    // The lines mix numbered hierarchies with the "0::" line of version 2. Controllers are matched
    // as whole names within a comma-separated list, so "cpuacct" is found but "mem" does not match
    // "memory". An empty name asks for the version 2 line, and nullopt means there is no such
    // line.
    const std::string hybrid = "12:memory:/user.slice/a\n11:cpu,cpuacct:/b\n1:name=systemd:/c\n0::/user.slice/d\n";
    EXPECT_EQ(CgroupPathOf(hybrid, "memory"), "/user.slice/a");
    EXPECT_EQ(CgroupPathOf(hybrid, "cpuacct"), "/b");
    EXPECT_EQ(CgroupPathOf(hybrid, ""), "/user.slice/d");
    EXPECT_EQ(CgroupPathOf(hybrid, "mem"), std::nullopt);
    EXPECT_EQ(CgroupPathOf("4:memory:/x\n", ""), std::nullopt);
    EXPECT_EQ(CgroupPathOf("", "memory"), std::nullopt);
}

TEST(MemoryBudget, MessageGivesDecimalSizesThatNeverReadAsFitting)
{
    struct TCase {
        uint64_t Needed;
        uint64_t Available;
        const char* Sizes;
    };
    // Needed sizes round up and available ones round down, so a shortage of one byte cannot show
    // as equal sizes: 1'400'000'001 becomes 1.5 GB while 1'499'999'999 becomes 1.4 GB. The unit is
    // chosen after rounding: 999'999'999 rounds up to 1000 MB and is therefore written as 1.0 GB.
    const TCase cases[] = {
        {7'000'000'000, 2'100'000'000, "7.0 GB; 2.1 GB"},
        {1'800'000'000, 850'000'000, "1.8 GB; 850 MB"},
        {1'400'000'001, 1'499'999'999, "1.5 GB; 1.4 GB"},
        {999'999'999, 999'999'998, "1.0 GB; 999 MB"},
        {64'000'001, 0, "65 MB; 0 MB"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MemoryShortageMessage(c.Needed, c.Available),
                  std::string("Cannot hold the picture in memory: it needs ") + c.Sizes + " available");
}

TEST(MemoryBudget, CheckFailsOnlyBeyondWhatIsAvailable)
{
    const TMemoryReadings readings{std::nullopt, "", 4096, {}, Meminfo(1'000'000)};
    // A request equal to the 1'024'000'000 bytes available passes; one byte more is refused.
    EXPECT_NO_THROW(CheckMemoryFor(1'024'000'000, readings));
    try {
        CheckMemoryFor(1'024'000'001, readings);
        ADD_FAILURE() << "no exception";
    } catch (const EOutOfMemory& error) {
        EXPECT_EQ(error.Message(), "Cannot hold the picture in memory: it needs 1.1 GB; 1.0 GB available");
    }
    // Without a readable source there is no bound, so even 2^60 bytes pass the check.
    EXPECT_NO_THROW(CheckMemoryFor(uint64_t{1} << 60, TMemoryReadings{}));
}

// What Body returns, run in a child process so that what it does to its own
// limits stays there.
std::string OutputOfChild(std::string (*body)())
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string output;
        // An exception must not leave the child's branch, or the child would go on running the
        // parent's tests; its text is sent as output instead.
        try {
            output = body();
        } catch (const std::exception& error) {
            output = std::string("unexpected: ") + error.what();
        }
        // _exit ends the child without running the exit handlers or flushing the stdio buffers it
        // inherited from the test program. The parent has to close its own write end as well,
        // since otherwise its read loop would never see the end of the pipe.
        const ssize_t written = ::write(pipeEnds[1], output.data(), output.size());
        ::_exit(written == static_cast<ssize_t>(output.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    // Reading to the end comes before waitpid, so a child with more output than the pipe holds
    // cannot block while the parent waits for it.
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(count));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return output;
}

// Lets the address space grow by Headroom bytes from here, as "prlimit --as"
// would; AddressSanitizer cannot start under a small limit.
bool LimitAddressSpaceGrowth(uint64_t headroom)
{
    uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    // The current limits are fetched first so that the hard limit stays as it is; only the soft
    // one changes. A soft limit above the hard one makes setrlimit fail, which the callers report
    // as text.
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) + headroom;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// Under 1.5 GB to spare, a 108 MB bitmap, which is checked and fits, and a
// 1.8 GB one.
std::string AllocateUnderAddressSpaceLimit()
{
    if (!LimitAddressSpaceGrowth(1'500'000'000))
        return "setrlimit failed";
    TBitmap small;
    small.SetSize(6000, 6000);
    std::string output = "small allocated\n";
    TBitmap big;
    try {
        // 30000 x 20000 pixels of 3 bytes are 1'800'000'000 bytes, more than the headroom.
        // CheckSizeFits below asks the same question without a bitmap, and the test expects the
        // same refusal from both.
        big.SetSize(30000, 20000);
        output += "big allocated\n";
    } catch (const EOutOfMemory& error) {
        output += error.Message() + "\n";
    }
    try {
        TBitmap::CheckSizeFits(30000, 20000, pf24bit);
        output += "big fits\n";
    } catch (const EOutOfMemory& error) {
        output += error.Message() + "\n";
    }
    return output;
}

// Under 200 MB to spare, a 108 MB bitmap fits once but not twice.
std::string CopyUnderAddressSpaceLimit()
{
    if (!LimitAddressSpaceGrowth(200'000'000))
        return "setrlimit failed";
    TBitmap original;
    original.SetSize(6000, 6000);
    TBitmap copy;
    try {
        // The original's 6000 x 6000 x 3 = 108'000'000 bytes leave less than 92 MB of the
        // headroom, hence the two digits the test expects for the available size.
        copy.Assign(original);
        return "copied";
    } catch (const EOutOfMemory& error) {
        return error.Message();
    }
}

TEST(MemoryBudget, BitmapBeyondTheAddressSpaceLimitFailsWithTheSizes)
{
    const std::string output = OutputOfChild(AllocateUnderAddressSpaceLimit);
    // Of the 1.5 GB, the small bitmap and what the allocator keeps leave between 1.0 and 1.5.
    const std::string refusal = R"(Cannot hold the picture in memory: it needs 1\.8 GB; 1\.[0-5] GB available\n)";
    EXPECT_TRUE(std::regex_match(output, std::regex("small allocated\n" + refusal + refusal))) << output;
}

TEST(MemoryBudget, CopyBeyondTheAddressSpaceLimitFailsWithTheSizes)
{
    const std::string output = OutputOfChild(CopyUnderAddressSpaceLimit);
    const std::regex refusal(R"(Cannot hold the picture in memory: it needs 108 MB; \d\d MB available)");
    EXPECT_TRUE(std::regex_match(output, refusal)) << output;
}

}  // namespace
