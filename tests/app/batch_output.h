#pragma once
// What zavoruvor-batch printed, with the run's time taken out of its summary
// so that tests can compare whole lines.
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_run.h"

// ", in 12.3 s." becomes ".".
inline std::string WithoutRunTime(std::string printed)
{
    const std::string start = ", in ";
    for (size_t at = printed.find(start); at != std::string::npos; at = printed.find(start, at + 1)) {
        size_t end = at + start.size();
        while (end < printed.size() && (std::isdigit(static_cast<unsigned char>(printed[end])) || printed[end] == '.'))
            ++end;
        if (end > at + start.size() && printed.compare(end, 3, " s.") == 0)
            printed.replace(at, end + 3 - at, ".");
    }
    return printed;
}

struct TBatchOutcome {
    int Status;
    std::string Out, Err;
};

// zavoruvor-batch run in this process, reading StandardInput.
inline TBatchOutcome RunBatch(const std::vector<std::string>& arguments, const std::string& standardInput = {})
{
    std::istringstream in(standardInput);
    std::ostringstream out, err;
    const int status = RunBatchCommand(arguments, in, out, err);
    return {status, out.str(), WithoutRunTime(err.str())};
}
