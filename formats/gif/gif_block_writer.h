#pragma once
// Streams over GIF data. The writer cuts the bytes written to it into data
// sub-blocks: a length byte of 1..255 followed by that many bytes.
#include <array>
#include <cstdint>

#include "platform/streams.h"

// The GIF streams go one way only: reading or seeking raises
// "Invalid stream operation" where a subclass does not allow it.
class TGIFStream : public TStream {
public:
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
};

class TGIFWriter final : public TGIFStream {
public:
    explicit TGIFWriter(TStream& stream) : FStream(stream) {}

    size_t Write(const void* buffer, size_t count) override;
    void WriteByte(uint8_t byte)
    {
        FBuffer[FPosition++] = byte;
        if (FPosition == FBuffer.size())
            Flush();
    }
    // Writes the last, partial block. Not left to the destructor, which must
    // not raise the stream's errors.
    void Close() { Flush(); }

private:
    void Flush();

    TStream& FStream;
    // Byte 0 takes the block's length.
    std::array<uint8_t, 256> FBuffer{};
    size_t FPosition = 1;
};
