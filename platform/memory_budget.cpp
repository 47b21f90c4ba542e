/*
 * Works out how many more bytes the process may use and refuses a larger request with
 * EOutOfMemory. ReadMemoryReadings collects raw texts from the system, AvailableMemory parses them
 * without any system call and keeps the smallest bound, and CheckMemoryFor compares the request
 * with it. A limit that is missing or does not parse is skipped, not taken as zero.
 */
#include "platform/memory_budget.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/exceptions.h"

namespace {

constexpr uint64_t MaxBytes = std::numeric_limits<uint64_t>::max();

std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos)
        return {};
    // A first non-blank was found, so a last one exists and the subtraction cannot wrap.
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The whole text, blanks around it aside, as one decimal number; "max" and
// anything else that is no number give nothing.
std::optional<uint64_t> ParseNumber(std::string_view text)
{
    text = Trimmed(text);
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that is no digit, so the end must be reached as
    // well: "12 kB" stops after 12 and gives nothing. A number beyond 64 bits sets the error.
    if (error != std::errc() || last != end)
        return std::nullopt;
    return value;
}

// The lines are views into Text, which must outlive them. A line break at the very end adds no
// empty line.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        // Without a further line break find answers npos, which min turns into the end of the
        // text.
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The rest of the first line that starts with Key.
std::optional<std::string_view> LineAfter(std::string_view text, std::string_view key)
{
    for (const std::string_view line : Lines(text))
        if (line.starts_with(key))
            return line.substr(key.size());
    return std::nullopt;
}

bool ListsController(std::string_view controllers, std::string_view controller)
{
    // Whole names are compared, so "cpu" is not found in "cpuacct". With <= an empty list is still
    // compared once, as one empty name.
    for (size_t start = 0; start <= controllers.size();) {
        const size_t end = std::min(controllers.find(',', start), controllers.size());
        if (controllers.substr(start, end - start) == controller)
            return true;
        start = end + 1;
    }
    return false;
}

std::optional<uint64_t> NumberAfter(std::string_view text, std::string_view key)
{
    const auto rest = LineAfter(text, key);
    return rest ? ParseNumber(*rest) : std::nullopt;
}

std::optional<uint64_t> MemAvailable(std::string_view meminfo)
{
    const auto rest = LineAfter(meminfo, "MemAvailable:");
    const std::string_view value = rest ? Trimmed(*rest) : std::string_view();
    // The unit is required: "MemAvailable: 2048 kB" gives 2048 * 1024 = 2097152 bytes, the same
    // line without "kB" nothing.
    if (!value.ends_with(" kB"))
        return std::nullopt;
    const auto kibibytes = ParseNumber(value.substr(0, value.size() - 3));
    // Dividing the maximum tests for overflow before the multiplication could wrap.
    if (!kibibytes || *kibibytes > MaxBytes / 1024)
        return std::nullopt;
    return *kibibytes * 1024;
}

std::optional<uint64_t> AddressSpaceInUse(std::string_view statm, uint64_t pageSize)
{
    const auto pages = ParseNumber(statm.substr(0, statm.find(' ')));
    if (!pages || pageSize == 0 || *pages > MaxBytes / pageSize)
        return std::nullopt;
    return *pages * pageSize;
}

// Usage less the inactive file cache; version 1 counts the cgroups below in
// its usage, and in its total_inactive_file alike.
std::optional<uint64_t> CgroupUsage(const TCgroupReading& cgroup)
{
    const auto usage = ParseNumber(cgroup.Usage);
    if (!usage)
        return std::nullopt;
    // Keys are matched at the start of a line, so the second key does not hit the "total_" line;
    // it serves texts that have no such line.
    auto inactive = NumberAfter(cgroup.Stat, "total_inactive_file ");
    if (!inactive)
        inactive = NumberAfter(cgroup.Stat, "inactive_file ");
    // The cache is capped at the usage, or the unsigned subtraction would wrap: 100 used with 30
    // inactive counts as 70, with 150 inactive as 0.
    return *usage - std::min(*usage, inactive.value_or(0));
}

uint64_t LeftUnder(uint64_t limit, std::optional<uint64_t> used)
{
    // 600 used under a limit of 500 gives 500 - 500 = 0 instead of a huge wrapped number.
    return limit - std::min(limit, used.value_or(0));
}

void Lower(std::optional<uint64_t>& smallest, uint64_t bound)
{
    // An absent minimum counts as the largest number, so the first bound is taken as it is.
    smallest = std::min(smallest.value_or(MaxBytes), bound);
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        return {};
    std::ostringstream text;
    // Read to the end through the buffer, because files in /proc report a size of 0.
    text << file.rdbuf();
    return text.str();
}

// Where one cgroup version keeps the memory files.
struct TCgroupFiles {
    const char* Root;
    const char* Controller;
    const char* Limit;
    const char* Usage;
};
constexpr TCgroupFiles CgroupVersion2{"/sys/fs/cgroup", "", "memory.max", "memory.current"};
constexpr TCgroupFiles CgroupVersion1{"/sys/fs/cgroup/memory", "memory", "memory.limit_in_bytes",
                                      "memory.usage_in_bytes"};

// The process's cgroup and those above it, each that has a limit file: any of
// them may set the limit. In a container the path seen from outside may not
// exist inside, but the container's own root does.
std::vector<TCgroupReading> ReadCgroups(std::string_view procSelfCgroup, const TCgroupFiles& files)
{
    std::vector<TCgroupReading> cgroups;
    const auto path = CgroupPathOf(procSelfCgroup, files.Controller);
    if (!path)
        return cgroups;
    std::string folder(Trimmed(*path));
    // The root path "/" becomes empty here, and an empty folder is what ends the loop below.
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    // For "/a/b" the folders read are "/a/b", "/a" and then the root, which is read before the
    // return.
    for (;;) {
        const std::string prefix = files.Root + folder + "/";
        std::string limit = FileText(prefix + files.Limit);
        // A folder without a limit file adds nothing, but the walk upwards goes on.
        if (!limit.empty())
            cgroups.push_back({std::move(limit), FileText(prefix + files.Usage), FileText(prefix + "memory.stat")});
        if (folder.empty())
            return cgroups;
        const size_t parent = folder.rfind('/');
        folder.resize(parent == std::string::npos ? 0 : parent);
    }
}

enum class TRounding { Down, Up };

uint64_t Divided(uint64_t bytes, uint64_t unit, TRounding rounding)
{
    // Looking at the remainder avoids adding unit - 1 to the bytes, which could overflow.
    return bytes / unit + (rounding == TRounding::Up && bytes % unit != 0 ? 1 : 0);
}

// Decimal units: whole megabytes below 1 GB, gigabytes with one decimal above.
std::string DecimalSize(uint64_t bytes, TRounding rounding)
{
    const uint64_t megabytes = Divided(bytes, 1'000'000, rounding);
    // The rounded number picks the unit: 999,500,000 bytes rounded up are 1000 megabytes, which
    // then read "1.0 GB" and not "1000 MB".
    if (megabytes < 1000)
        return std::to_string(megabytes) + " MB";
    // Counted in tenths: 7,040,000,000 bytes are 70 rounded down, "7.0 GB", and 71 rounded up,
    // "7.1 GB".
    const uint64_t tenths = Divided(bytes, 100'000'000, rounding);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " GB";
}

}  // namespace

std::optional<uint64_t> AvailableMemory(const TMemoryReadings& readings)
{
    std::optional<uint64_t> smallest;
    if (readings.AddressSpaceLimit)
        Lower(smallest, LeftUnder(*readings.AddressSpaceLimit, AddressSpaceInUse(readings.Statm, readings.PageSize)));
    // Each limit is set against the usage of its own cgroup: with 300 left in the inner one and
    // 200 in the one above, 200 counts.
    for (const TCgroupReading& cgroup : readings.Cgroups)
        if (const auto limit = ParseNumber(cgroup.Limit))
            Lower(smallest, LeftUnder(*limit, CgroupUsage(cgroup)));
    if (const auto available = MemAvailable(readings.Meminfo))
        Lower(smallest, *available);
    return smallest;
}

std::optional<std::string> CgroupPathOf(std::string_view procSelfCgroup, std::string_view controller)
{
    // Lines of "hierarchy:controller,controller:path"; version 2 is "0::path".
    for (const std::string_view line : Lines(procSelfCgroup)) {
        const size_t first = line.find(':');
        // Without a first colon, npos + 1 wraps to 0 and this search fails too; the check below
        // then skips the line.
        const size_t second = line.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos)
            continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const bool matches = controller.empty() ? line.substr(0, first) == "0" && controllers.empty()
                                                : ListsController(controllers, controller);
        // The path runs to the end of the line, further colons included.
        if (matches)
            return std::string(line.substr(second + 1));
    }
    return std::nullopt;
}

TMemoryReadings ReadMemoryReadings()
{
    TMemoryReadings readings;
    rlimit limit{};
    // The use of address space matters just where it is limited, so these sources are not read
    // otherwise.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        readings.AddressSpaceLimit = limit.rlim_cur;
        readings.Statm = FileText("/proc/self/statm");
        if (const long pageSize = ::sysconf(_SC_PAGESIZE); pageSize > 0)
            readings.PageSize = static_cast<uint64_t>(pageSize);
    }
    // Version 2 where it has the memory controller, else version 1.
    const std::string procSelfCgroup = FileText("/proc/self/cgroup");
    readings.Cgroups = ReadCgroups(procSelfCgroup, CgroupVersion2);
    if (readings.Cgroups.empty())
        readings.Cgroups = ReadCgroups(procSelfCgroup, CgroupVersion1);
    readings.Meminfo = FileText("/proc/meminfo");
    return readings;
}

std::string MemoryShortageMessage(uint64_t needed, uint64_t available)
{
    // Needed rounds up and available down, so that the two never read as if
    // the picture fitted.
    return "Cannot hold the picture in memory: it needs " + DecimalSize(needed, TRounding::Up) + "; " +
           DecimalSize(available, TRounding::Down) + " available";
}

void CheckMemoryFor(uint64_t bytes, const TMemoryReadings& readings)
{
    const auto available = AvailableMemory(readings);
    // A request of exactly the available size passes, and so does each request when nothing
    // bounds.
    if (available && bytes > *available)
        throw EOutOfMemory(MemoryShortageMessage(bytes, *available));
}

void CheckMemoryFor(uint64_t bytes)
{
    if (bytes >= MinCheckedBytes)
        CheckMemoryFor(bytes, ReadMemoryReadings());
}
