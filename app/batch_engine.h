#pragma once
// Converts a list of files several at a time, with exactly the results of
// converting them one after another in list order: outputs are named, put in
// place and their sources deleted in list order, each as if every earlier
// file were done, and what each file came to is reported in list order. Used
// by the window and by zavoruvor-batch.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/conversion_job.h"
#include "app/conversion_options.h"

struct TBatchSettings {
    TConversionOptions Options;
    unsigned Jobs = 1;       // files under way at once
    bool KeepGoing = false;  // otherwise the run stops at the first failure
    // A file listed again (by any name) is converted once; otherwise again,
    // after its earlier entry.
    bool ConvertRepeatsOnce = false;
};

// A file that failed: the message, and what a report of the run tells of it.
struct TFailedConversion {
    std::string Message;
    uint64_t SourceBytes = 0;
    double Milliseconds = 0;  // preparing and committing it
};

// Told what happens, always on the thread that runs the batch, in list order.
class TBatchObserver {
public:
    virtual ~TBatchObserver() = default;
    // The run now waits for this file: every earlier one is done.
    virtual void Waiting(size_t index) { (void)index; }
    // Result.Warnings holds what the file warned about, not yet shown.
    virtual void Converted(size_t index, const TConversionResult& result) = 0;
    virtual void Failed(size_t index, const TFailedConversion& failure) = 0;
    // With ConvertRepeatsOnce: the file at Index is the one at Earlier.
    virtual void Repeated(size_t index, size_t earlier) { (void)index, (void)earlier; }
};

struct TBatchSummary {
    size_t Listed = 0;
    size_t Converted = 0;
    size_t WithWarnings = 0;
    size_t Failed = 0;
    size_t Repeated = 0;       // listed again, converted once
    size_t OriginalsKept = 0;  // converted, but the original could not be removed as asked
    size_t UpToDate = 0;       // left alone: the output was already there
    bool Cancelled = false;

    size_t NotConverted() const { return Listed - Converted - Failed - Repeated - UpToDate; }
};

// The number of processors: the default number of files under way.
unsigned DefaultJobCount();

class TBatchEngine {
public:
    explicit TBatchEngine(TBatchSettings settings) : FSettings(std::move(settings)) {}

    // Converts the files; returns when every file is done or the run stopped.
    // A stopped run leaves nothing of the files after the stop, not even
    // temporary files. At most Jobs decoded pictures are in memory at once.
    TBatchSummary Run(const std::vector<std::string>& files, TBatchObserver& observer);

    // From any thread: no file starts any more; the files under way finish
    // and are thrown away, and Run returns.
    void Cancel() { FCancelled = true; }

private:
    TBatchSettings FSettings;
    std::atomic<bool> FCancelled = false;
};
