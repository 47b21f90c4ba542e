#pragma once
// The command line of zavoruvor-batch.
#include <iosfwd>
#include <string>
#include <vector>

#include "app/batch_shard.h"
#include "app/conversion_options.h"

struct TBatchCommand {
    TConversionOptions Options;
    std::vector<std::string> Files;  // files and folders, as given, then those of --files-from
    bool Recursive = false;           // folders: their subfolders too
    bool DryRun = false;
    bool KeepGoing = false;
    bool InPlace = false;  // an output may replace its own source
    unsigned Jobs = 0;  // files converted at once; 0: one per processor
    bool Verbose = false;    // print each file's notes
    std::string ReportFile;  // where to write the JSON report; none when empty
    TShard Shard;            // the part of the list this run converts
    bool ShowHelp = false;
    bool ShowVersion = false;
};

// Raises EConversionError with a message for arguments it cannot use and
// for a list of files it cannot read. "--files-from -" reads StandardInput.
TBatchCommand ParseBatchCommandLine(const std::vector<std::string>& arguments, std::istream& standardInput);
// The same where standard input holds nothing.
TBatchCommand ParseBatchCommandLine(const std::vector<std::string>& arguments);

std::string BatchUsage();
