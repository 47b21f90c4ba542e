#pragma once
// exiv2's process-wide state, set up once at start-up before any thread
// converts a file: the XMP toolkit (whose namespace registry needs a lock
// once the batch engine's threads share it) and exiv2's log, which would
// otherwise print to standard error from inside a run.
#include <string>
#include <vector>

class TMetadataLibrary {
public:
    TMetadataLibrary();
    ~TMetadataLibrary();
    TMetadataLibrary(const TMetadataLibrary&) = delete;
    TMetadataLibrary& operator=(const TMetadataLibrary&) = delete;
};

// The errors exiv2 logs on this thread while the log lives: exiv2 reports
// some metadata it gave up on (a damaged XMP packet) only there, not by an
// exception.
class TMetadataErrorLog {
public:
    TMetadataErrorLog();
    ~TMetadataErrorLog();
    TMetadataErrorLog(const TMetadataErrorLog&) = delete;
    TMetadataErrorLog& operator=(const TMetadataErrorLog&) = delete;

    const std::vector<std::string>& Texts() const { return FTexts; }

private:
    friend class TMetadataLibrary;
    // exiv2's log handler.
    static void Collect(int level, const char* text);
    std::vector<std::string> FTexts;
    TMetadataErrorLog* FOuter;
};
