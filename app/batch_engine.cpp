#include "app/batch_engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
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

// For each file, the last earlier file that is the same file (listed twice,
// perhaps by another spelling): it must be done before this one starts, as
// its output or the deletion of its source may change what this one reads.
std::vector<std::optional<size_t>> EarlierSameFiles(const std::vector<std::string>& files)
{
    std::map<std::pair<dev_t, ino_t>, size_t> lastSeen;
    std::vector<std::optional<size_t>> earlier(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        struct stat info {};
        if (::stat(files[i].c_str(), &info) != 0)
            continue;
        const auto [place, inserted] = lastSeen.try_emplace({info.st_dev, info.st_ino}, i);
        if (!inserted) {
            earlier[i] = place->second;
            place->second = i;
        }
    }
    return earlier;
}

// The shared state of one run: which files are taken, which are prepared,
// how far the commits have come.
class TBatchRun {
public:
    TBatchRun(const std::vector<std::string>& files, const TBatchSettings& settings,
              const std::atomic<bool>& cancelled)
        : FFiles(files), FSettings(settings), FCancelled(cancelled), FPrepared(files.size()),
          FEarlierSameFile(EarlierSameFiles(files)), FLookAhead(LookAheadPerJob * std::max(1u, settings.Jobs))
    {
    }

    // A job: takes the next file in list order and prepares it, until none is left.
    void Work()
    {
        while (const std::optional<size_t> index = TakeNextFile()) {
            TWarningLog heldBack(TWarningLog::HoldBack);
            TPreparedConversion prepared = PrepareConversion(FFiles[*index], FSettings.Options);
            std::lock_guard lock(FMutex);
            if (!FStopped)
                FPrepared[*index] = std::move(prepared);
            FChanged.notify_all();
        }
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

    void MarkCommitted(size_t index)
    {
        std::lock_guard lock(FMutex);
        FCommitted = index + 1;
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
    std::optional<size_t> TakeNextFile()
    {
        std::unique_lock lock(FMutex);
        while (!FStopped && !FCancelled && FNext < FFiles.size() && !MayStart(FNext))
            FChanged.wait_for(lock, CancelPollInterval);
        if (FStopped || FCancelled || FNext >= FFiles.size())
            return std::nullopt;
        return FNext++;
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
    bool FStopped = false;
};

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
    TBatchRun run(files, FSettings, FCancelled);
    std::vector<std::jthread> jobs;
    for (unsigned i = 0; i < std::min<size_t>(std::max(1u, FSettings.Jobs), files.size()); ++i)
        jobs.emplace_back([&run] { run.Work(); });

    for (size_t index = 0; index < files.size(); ++index) {
        observer.Waiting(index);
        std::optional<TPreparedConversion> prepared = run.WaitFor(index);
        if (!prepared)
            break;
        try {
            const TConversionResult result = CommitConversion(*prepared, FSettings.Options, &runNames);
            run.MarkCommitted(index);
            ++summary.Converted;
            summary.WithWarnings += result.Warned() ? 1 : 0;
            observer.Converted(index, result);
        } catch (const std::exception& error) {
            run.MarkCommitted(index);
            ++summary.Failed;
            observer.Failed(index, error.what());
            if (!FSettings.KeepGoing)
                break;
        }
    }
    summary.Cancelled = FCancelled;
    run.Stop();
    return summary;
}
