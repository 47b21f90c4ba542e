#pragma once
// What zavoruvor-batch printed, with the run's time taken out of its summary
// so that tests can compare whole lines.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_run.h"

inline std::string WithoutRunTime(const std::string& printed)
{
    static const std::regex RunTime(", in [0-9]+\\.[0-9] s\\.");
    return std::regex_replace(printed, RunTime, ".");
}

struct TBatchOutcome {
    int Status;
    std::string Out, Err;
};

// zavoruvor-batch run in this process.
inline TBatchOutcome RunBatch(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    const int status = RunBatchCommand(arguments, out, err);
    return {status, out.str(), WithoutRunTime(err.str())};
}
