#pragma once
// What zavoruvor-batch printed, with the run's time taken out of its summary
// so that tests can compare whole lines.
#include <regex>
#include <string>

inline std::string WithoutRunTime(const std::string& printed)
{
    static const std::regex RunTime(", in [0-9]+\\.[0-9] s\\.");
    return std::regex_replace(printed, RunTime, ".");
}
