#include "app/batch_engine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "app/run_output_names.h"
#include "platform/warning.h"

namespace {

// Files prepared ahead of the one being waited for, per job: enough to keep
// every job busy while one slow file holds the line, few enough that waiting
// outputs do not pile up on disk.
constexpr size_t LookAheadPerJob = 2;
// How soon a cancel from another thread is noticed by waiting threads.
constexpr std::chrono::milliseconds CancelPollInterval{50};

// The shared state of one run: which files are taken, which are prepared,
// how far the commits have come.
class TBatchRun {
public:
    TBatchRun(const std::vector<std::string>& files, const TBatchSettings& settings,
              const std::atomic<bool>& cancelled)
        : FFiles(files), FSettings(settings), FCancelled(cancelled), FPrepared(files.size()),
          FEarlierSameFile(EarlierEntriesOfSameFile(files)), FLookAhead(LookAheadPerJob * std::max(1u, settings.Jobs))
    {
    }

    // A job: takes the next file in list order and prepares it, until none is left.
    void Work()
    {
        while (const std::optional<TTakenFile> taken = TakeNextFile()) {
            TWarningLog heldBack(TWarningLog::HoldBack);
            TPreparedConversion prepared = PrepareConversion(FFiles[taken->Index], FSettings.Options);
            {
                std::lock_guard lock(FMutex);
                if (!FStopped && taken->Generation == FGeneration)
                    FPrepared[taken->Index] = std::move(prepared);
            }
            // A file thrown away frees its disk space before it stops
            // counting as under way: PrepareAgain waits for that space.
            prepared = TPreparedConversion();
            std::lock_guard lock(FMutex);
            --FInFlight;
            FChanged.notify_all();
        }
    }

    // The file at Index is the same as this earlier one, and converted there.
    std::optional<size_t> RepeatOf(size_t index) const
    {
        return FSettings.ConvertRepeatsOnce ? FEarlierSameFile[index] : std::nullopt;
    }

    // The prepared file at Index, once there; nothing when the run stopped.
    std::optional<TPreparedConversion> WaitFor(size_t index)
    {
        std::unique_lock lock(FMutex);
        while (!FPrepared[index] && !FCancelled)
            FChanged.wait_for(lock, CancelPollInterval);
        if (FCancelled)
            return std::nullopt;
        return std::exchange(FPrepared[index], std::nullopt);
    }

    // Prepares the file at Index again, on this thread, as converting one
    // file after another would have: the outputs of later files, prepared
    // ahead, may hold the disk space it lacked, so they are thrown away
    // first and prepared again after it is committed.
    TPreparedConversion PrepareAgain(size_t index)
    {
        {
            std::unique_lock lock(FMutex);
            FPaused = true;
            ++FGeneration;
            for (size_t later = index + 1; later < FPrepared.size(); ++later)
                FPrepared[later].reset();
            FNext = index + 1;
            while (FInFlight > 0)
                FChanged.wait(lock);
        }
        TWarningLog heldBack(TWarningLog::HoldBack);
        return PrepareConversion(FFiles[index], FSettings.Options);
    }

    void MarkCommitted(size_t index)
    {
        std::lock_guard lock(FMutex);
        FCommitted = index + 1;
        FPaused = false;
        FChanged.notify_all();
    }

    // No file starts any more; prepared files are thrown away.
    void Stop()
    {
        std::lock_guard lock(FMutex);
        FStopped = true;
        for (auto& prepared : FPrepared)
            prepared.reset();
        FChanged.notify_all();
    }

private:
    struct TTakenFile {
        size_t Index;
        unsigned Generation;  // files taken before PrepareAgain are thrown away
    };

    std::optional<TTakenFile> TakeNextFile()
    {
        std::unique_lock lock(FMutex);
        // With every file taken a job still waits: PrepareAgain may hand
        // the later files out once more. The run's end stops it.
        for (;;) {
            while (FNext < FFiles.size() && RepeatOf(FNext))
                ++FNext;
            if (FStopped || FCancelled)
                return std::nullopt;
            if (FNext < FFiles.size() && !FPaused && MayStart(FNext))
                break;
            FChanged.wait_for(lock, CancelPollInterval);
        }
        ++FInFlight;
        return TTakenFile{FNext++, FGeneration};
    }

    bool MayStart(size_t index) const
    {
        const std::optional<size_t> sameFile = FEarlierSameFile[index];
        return index < FCommitted + FLookAhead && (!sameFile || *sameFile < FCommitted);
    }

    const std::vector<std::string>& FFiles;
    const TBatchSettings& FSettings;
    const std::atomic<bool>& FCancelled;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<std::optional<TPreparedConversion>> FPrepared;
    const std::vector<std::optional<size_t>> FEarlierSameFile;
    const size_t FLookAhead;
    size_t FNext = 0;
    size_t FCommitted = 0;
    size_t FInFlight = 0;
    unsigned FGeneration = 0;
    bool FPaused = false;
    bool FStopped = false;
};

// A committed file's result, or how it failed.
struct TCommitOutcome {
    std::optional<TConversionResult> Result;
    TFailedConversion Failure;
};

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

TCommitOutcome CommitInTurn(TPreparedConversion& prepared, const TConversionOptions& options,
                            TRunOutputNames& runNames)
{
    const auto start = std::chrono::steady_clock::now();
    const auto spent = [&] { return Milliseconds(prepared.PreparingTime + (std::chrono::steady_clock::now() - start)); };
    try {
        TCommitOutcome outcome{CommitConversion(prepared, options, &runNames), {}};
        outcome.Result->Milliseconds = spent();
        return outcome;
    } catch (const std::exception& error) {
        const uint64_t sourceBytes = prepared.SourceIdentity ? static_cast<uint64_t>(prepared.SourceIdentity->Size) : 0;
        return {std::nullopt, {error.what(), sourceBytes, spent()}};
    }
}

void Report(size_t index, const TCommitOutcome& outcome, TBatchObserver& observer, TBatchSummary& summary)
{
    if (!outcome.Result) {
        ++summary.Failed;
        observer.Failed(index, outcome.Failure);
        return;
    }
    ++(outcome.Result->UpToDate ? summary.UpToDate : summary.Converted);
    summary.WithWarnings += outcome.Result->Warned() ? 1 : 0;
    summary.OriginalsKept += outcome.Result->Original.KeptAgainstRequest() ? 1 : 0;
    observer.Converted(index, *outcome.Result);
}

}  // namespace

unsigned DefaultJobCount()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

TBatchSummary TBatchEngine::Run(const std::vector<std::string>& files, TBatchObserver& observer)
{
    TBatchSummary summary;
    summary.Listed = files.size();
    TRunOutputNames runNames(files);
    const unsigned jobsGiven = std::max(1u, FSettings.Jobs);
    const unsigned jobCount = static_cast<unsigned>(std::min<size_t>(jobsGiven, files.size()));
    // Jobs a short list leaves idle help reduce each picture: a run never
    // uses more threads than it was given jobs.
    TBatchSettings settings = FSettings;
    settings.Options.HelperThreads = jobsGiven / std::max(1u, jobCount) - 1;
    TBatchRun run(files, settings, FCancelled);
    std::vector<std::jthread> jobs;
    for (unsigned i = 0; i < jobCount; ++i)
        jobs.emplace_back([&run] { run.Work(); });

    for (size_t index = 0; index < files.size(); ++index) {
        observer.Waiting(index);
        if (const std::optional<size_t> earlier = run.RepeatOf(index)) {
            run.MarkCommitted(index);
            ++summary.Repeated;
            observer.Repeated(index, *earlier);
            continue;
        }
        std::optional<TPreparedConversion> prepared = run.WaitFor(index);
        if (!prepared)
            break;
        if (prepared->OutOfSpace() || prepared->UpToDateChanged(FSettings.Options)) {
            prepared.reset();  // what it wrote holds space too
            prepared = run.PrepareAgain(index);
        }
        const TCommitOutcome outcome = CommitInTurn(*prepared, FSettings.Options, runNames);
        run.MarkCommitted(index);
        Report(index, outcome, observer, summary);
        if (!outcome.Result && !FSettings.KeepGoing)
            break;
    }
    summary.Cancelled = FCancelled;
    run.Stop();
    return summary;
}
