#pragma once
// Byte streams: the abstract stream, files on disk and memory buffers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to Count bytes and answers how many arrived (0 at the end).
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t count) = 0;
    // Answers the new position; seeking before the start raises EStreamError.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    // Bytes between the position and the end; never negative.
    int64_t Remaining();

    // Reads exactly Count bytes or raises EReadError "Stream read error".
    void ReadBuffer(void* buffer, size_t count);
    // Writes exactly Count bytes or raises EWriteError "Stream write error".
    void WriteBuffer(const void* buffer, size_t count);
};

class TFileStream : public TStream {
public:
    enum TMode {
        fmOpenRead,  // read only; other programs may read but not write meanwhile
        fmCreate,    // create or truncate, write only
    };
    // Raises EFOpenError or EFCreateError with the expanded path and the
    // system's reason.
    TFileStream(const std::string& fileName, TMode mode);
    // Takes over an open file handle (closed with the stream).
    TFileStream(int handle, const std::string& fileName) : FHandle(handle), FFileName(fileName) {}
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;

    const std::string& FileName() const { return FFileName; }
    // The system's error number of the last failed write, 0 when none failed.
    int LastWriteError() const { return FLastWriteError; }

private:
    int FHandle = -1;
    int FLastWriteError = 0;
    std::string FFileName;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> data) : FData(std::move(data)) {}

    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }

    const std::vector<uint8_t>& Data() const { return FData; }
    std::vector<uint8_t> TakeData();
    void Clear();
    void LoadFromStream(TStream& source);
    void LoadFromFile(const std::string& fileName);
    void SaveToStream(TStream& target) const;
    void SaveToFile(const std::string& fileName) const;

private:
    std::vector<uint8_t> FData;
    size_t FPosition = 0;
};

// The absolute form of a path, as error messages name files.
std::string ExpandFileName(const std::string& fileName);
// The system's text for an error number, ending in a full stop.
std::string SystemReason(int error);

// Runs Step, a part of reading a file; a read that runs past the end of the
// stream says which part the file ends in ("Stream read error: the file ends
// early, within its PART") instead of the bare "Stream read error".
void ReadingPart(const char* part, const std::function<void()>& step);
