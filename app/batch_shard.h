#pragma once
// One batch split over several runs (--shard K/N), each converting its part
// of the same list, on one machine or many. Files whose outputs could meet
// share a part, so the parts together name, number and protect files exactly
// as one run over the whole list does: each output goes by its output
// folder and base name (with the suffix, without the numbering " (2)"), and a
// listed file that could itself be such an output joins the files it could
// be the output of. Names count as spelled in the list, in lexically normal
// form and ignoring letter case, so every machine makes the same parts from
// the same list, whatever its current folder.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TConversionOptions;

struct TShard {
    int Index = 0;  // K, from 0 to Count - 1
    int Count = 1;  // N; 1: the whole list
};

// 64-bit FNV-1a: the same on every machine and in every build, unlike
// std::hash, since runs on different machines must agree on the parts.
uint64_t StableHash(std::string_view text);

// The part, from 0 to Count - 1, of each file of the list.
std::vector<int> ShardOfEachFile(const std::vector<std::string>& files, const TConversionOptions& options,
                                 int count);

// The files of Shard's part, in list order.
std::vector<std::string> FilesOfShard(const std::vector<std::string>& files, const TConversionOptions& options,
                                      TShard shard);
