#pragma once
// Reads a stream byte by byte through a 4096-byte buffer, never past the end
// of the stream and never outside the buffer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class TStream;

class TBufferedReader {
public:
    // EndMessage is the load error raised when a byte is wanted past the end.
    TBufferedReader(TStream& stream, std::string endMessage);

    // The next byte; raises EInvalidGraphic with the end message at the end.
    uint8_t NextByte();
    // The next byte without consuming it; false at the end of the stream.
    bool PeekByte(uint8_t& byte);
    // Fills Count bytes; raises like NextByte when the stream ends first.
    void ReadBlock(uint8_t* target, size_t count);
    // Bytes read from the stream but not yet consumed.
    size_t BufferedBytes() const { return FFilled - FIndex; }
    // Forgets the buffered bytes; the next read starts at the stream position.
    void Discard();

private:
    bool Refill();

    TStream& FStream;
    std::string FEndMessage;
    std::array<uint8_t, 4096> FBuffer{};
    size_t FFilled = 0;
    size_t FIndex = 0;
};
