#pragma once
// How much more memory this process may use. A picture larger than that fails
// with a message before its pixels are allocated, instead of the process being
// killed by the out-of-memory killer or failing deep inside a decoding library.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The memory files of one cgroup, as read; a file that could not be read is
// empty. Limit and usage are memory.max and memory.current (version 2) or
// memory.limit_in_bytes and memory.usage_in_bytes (version 1).
struct TCgroupReading {
    std::string Limit;
    std::string Usage;
    // memory.stat: its inactive file cache is reclaimed before memory runs
    // out, so it does not count as used.
    std::string Stat;
};

// The sources that bound the memory of this process, as read.
struct TMemoryReadings {
    // The soft RLIMIT_AS; absent when unlimited.
    std::optional<uint64_t> AddressSpaceLimit;
    // /proc/self/statm, whose first count is the address space in use, in pages.
    std::string Statm;
    uint64_t PageSize = 4096;
    // The process's cgroup and each one above it: any of them may set the limit.
    std::vector<TCgroupReading> Cgroups;
    // /proc/meminfo.
    std::string Meminfo;
};

// The smallest of what each source leaves: the address-space limit less the
// address space in use, each cgroup's limit less its usage, and MemAvailable.
// Texts that do not parse are left out, a limit whose usage is unknown bounds
// alone, and a usage above its limit leaves 0. Absent when nothing bounds.
std::optional<uint64_t> AvailableMemory(const TMemoryReadings& readings);

// The path of this process's cgroup in the hierarchy of Controller, from the
// text of /proc/self/cgroup; an empty Controller asks for the version 2 one.
std::optional<std::string> CgroupPathOf(std::string_view procSelfCgroup, std::string_view controller);

// Reads the sources of this process now; nothing is kept between calls.
TMemoryReadings ReadMemoryReadings();

// "Cannot hold the picture in memory: it needs 7.0 GB; 2.1 GB available".
std::string MemoryShortageMessage(uint64_t needed, uint64_t available);

// Smaller allocations are not checked: every check reads a handful of files in
// /proc and /sys, and a picture that small fits wherever this program runs,
// while the pictures that exhaust memory are many times larger.
inline constexpr uint64_t MinCheckedBytes = 64'000'000;

// Raises EOutOfMemory with MemoryShortageMessage when Bytes exceed what the
// readings leave available.
void CheckMemoryFor(uint64_t bytes, const TMemoryReadings& readings);
// The same against this process's current readings, for at least MinCheckedBytes.
void CheckMemoryFor(uint64_t bytes);
