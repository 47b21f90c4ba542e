/*
 * Turns each outcome of a run into one JSON line and appends it to a stream that the constructor
 * opens once, emptying an earlier report of that name. The event methods fill a TReportLine, and
 * AsJson renders it with the same keys in the same order whatever the outcome. Write errors are
 * not raised when they happen: they stay in the stream's state until Written asks for it, so the
 * caller has to call Written after the last line.
 */
#include "app/batch_report_file.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "app/batch_engine.h"
#include "app/conversion_job.h"
#include "app/conversion_options.h"
#include "app/json_text.h"
#include "platform/exceptions.h"

namespace {

constexpr const char* SCannotCreateReport = "Cannot create the report file \"%s\"";
constexpr const char* SRepeatedMessage = "the same file as %s, converted once";

// The values of one line; nothing stands for null.
struct TReportLine {
    std::string Source;
    std::optional<std::string> Output;
    const char* Status;
    std::optional<std::string> Message;
    std::optional<uint64_t> BytesIn;
    std::optional<uint64_t> BytesOut;
    std::vector<std::string> Warnings;
    std::vector<std::string> Notes;
    std::optional<double> Milliseconds;
};

std::string JsonOrNull(const std::optional<std::string>& text)
{
    return text ? JsonString(*text) : "null";
}

// A known zero is printed as 0; only a missing number becomes null, so a reader can tell an empty
// file from an unknown size.
std::string JsonOrNull(const std::optional<uint64_t>& number)
{
    return number ? std::to_string(*number) : "null";
}

std::string JsonOrNull(const std::optional<double>& number)
{
    if (!number)
        return "null";
    // One decimal is kept, so 12.345 becomes 12.3; snprintf cuts a longer text short instead of
    // writing past the buffer.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", *number);
    return text;
}

std::string AsJson(const TReportLine& line)
{
    return "{\"source\": " + JsonString(line.Source) + ", \"output\": " + JsonOrNull(line.Output) +
           ", \"status\": " + JsonString(line.Status) + ", \"message\": " + JsonOrNull(line.Message) +
           ", \"bytes_in\": " + JsonOrNull(line.BytesIn) + ", \"bytes_out\": " + JsonOrNull(line.BytesOut) +
           ", \"warnings\": " + JsonStringArray(line.Warnings) + ", \"notes\": " + JsonStringArray(line.Notes) +
           ", \"milliseconds\": " + JsonOrNull(line.Milliseconds) + "}\n";
}

}  // namespace

TBatchReportFile::TBatchReportFile(const std::string& path) : FPath(path), FFile(path, std::ios::trunc)
{
    // The stream does not throw by itself, so a failed open shows only in its state.
    if (!FFile)
        throw EConversionError(FormatMessage(SCannotCreateReport, {path}));
}

void TBatchReportFile::Converted(const std::string& source, const TConversionResult& result)
{
    // A file left alone because its output was there comes through here too and differs by its
    // status.
    FFile << AsJson({source, result.OutputPath, result.UpToDate ? "up to date" : "converted", std::nullopt, result.SourceBytes, result.OutputBytes,
                     result.Warnings, result.Notes, result.Milliseconds})
          << std::flush;
}

void TBatchReportFile::Failed(const std::string& source, const TFailedConversion& failure)
{
    FFile << AsJson({source, std::nullopt, "failed", failure.Message, failure.SourceBytes, std::nullopt, {}, {},
                     failure.Milliseconds})
          << std::flush;
}

void TBatchReportFile::Repeated(const std::string& source, const std::string& earlier)
{
    FFile << AsJson({source, std::nullopt, "repeated", FormatMessage(SRepeatedMessage, {earlier}), std::nullopt,
                     std::nullopt, {}, {}, std::nullopt})
          << std::flush;
}

void TBatchReportFile::NotConverted(const std::string& source)
{
    FFile << AsJson({source, std::nullopt, "not converted", std::nullopt, std::nullopt, std::nullopt, {}, {},
                     std::nullopt})
          << std::flush;
}

bool TBatchReportFile::Written()
{
    // A failed write leaves the stream failed and later writes do nothing, so this one test covers
    // the lines written before it; the flush brings out an error still waiting in the buffer.
    FFile.flush();
    return static_cast<bool>(FFile);
}
