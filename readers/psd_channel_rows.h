#pragma once
// Where the rows of a Photoshop file's merged image lie, and reading them.
// The image data holds every row of channel 0, then every row of channel 1,
// and so on, raw or packed row by row with PackBits; a packed file lists the
// byte count of every row first.
#include <cstdint>
#include <memory>
#include <vector>

class TDecoder;
class TStream;

class TPSDChannelRows {
public:
    // Stream stands just after the compression word. Channels rows of
    // RowBytes bytes each, for Height rows. A table cut short leaves the rows
    // it does not list empty.
    TPSDChannelRows(TStream& stream, bool packBits, int channels, int height, size_t rowBytes);
    ~TPSDChannelRows();

    // Reads row Row of Channel into Target (RowBytes bytes) and answers how
    // many leading bytes the file held; the rest of Target is left alone.
    size_t Read(int channel, int row, uint8_t* target);

private:
    size_t ReadRaw(int64_t offset, uint8_t* target, size_t count);

    TStream& FStream;
    int FHeight;
    size_t FRowBytes;
    int64_t FDataStart = 0;
    std::vector<int64_t> FPackedStarts;  // one past the last for the end
    std::unique_ptr<TDecoder> FDecoder;
    std::vector<uint8_t> FPacked;
    std::vector<uint8_t> FScratch;
};
