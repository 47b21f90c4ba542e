#pragma once
// The report file of zavoruvor-batch (--report FILE), for scripts: one JSON
// object per line for every listed file, in list order, with the keys
// source, output, status ("converted", "failed", "repeated" or "not
// converted"), message, bytes_in, bytes_out, warnings, notes and
// milliseconds; unknown values are null. Each line is written when the
// file's turn is over, so a run that stops leaves whole lines.
#include <fstream>
#include <string>

struct TConversionResult;
struct TFailedConversion;

class TBatchReportFile {
public:
    // Raises EConversionError when the file cannot be created.
    explicit TBatchReportFile(const std::string& path);

    void Converted(const std::string& source, const TConversionResult& result);
    void Failed(const std::string& source, const TFailedConversion& failure);
    void Repeated(const std::string& source, const std::string& earlier);
    // Left when the run stopped at a failure or was cancelled.
    void NotConverted(const std::string& source);

    // Flushes the file; false when a line did not reach it.
    bool Written();
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
    std::ofstream FFile;
};
