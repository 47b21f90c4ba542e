#pragma once
// The zlib stream of a PNG image, cut into IDAT chunks as the deflate output
// buffer fills.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

class TStream;

class TIDATStream {
public:
    // Every IDAT chunk but the last holds exactly ChunkSize bytes.
    TIDATStream(TStream& target, int deflateLevel, uint32_t chunkSize);
    ~TIDATStream();
    TIDATStream(const TIDATStream&) = delete;
    TIDATStream& operator=(const TIDATStream&) = delete;

    void Write(const uint8_t* data, size_t size);
    // Ends the zlib stream and writes what is left; call once, last.
    void Finish();

private:
    int Deflate(int flush);
    void WriteBufferedChunk();

    TStream& FTarget;
    std::vector<uint8_t> FBuffer;
    z_stream FZlib{};
};
