/*
 * Serves bytes from a buffer that is refilled once FIndex reaches FFilled. The stream position
 * therefore runs ahead of the reader by the bytes between the two. Code that moves the stream
 * itself has to call Discard, or old bytes would be served first.
 */
#include "imaging/buffered_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/streams.h"

TBufferedReader::TBufferedReader(TStream& stream, std::string endMessage)
    : FStream(stream), FEndMessage(std::move(endMessage))
{
}

bool TBufferedReader::Refill()
{
    // Overwrites the buffer, so it may run only when every byte is consumed.
    FFilled = FStream.Read(FBuffer.data(), FBuffer.size());
    FIndex = 0;
    return FFilled > 0;
}

uint8_t TBufferedReader::NextByte()
{
    if (FIndex >= FFilled && !Refill())
        throw EInvalidGraphic(FEndMessage);
    return FBuffer[FIndex++];
}

bool TBufferedReader::PeekByte(uint8_t& byte)
{
    if (FIndex >= FFilled && !Refill())
        return false;
    byte = FBuffer[FIndex];
    return true;
}

void TBufferedReader::ReadBlock(uint8_t* target, size_t count)
{
    while (count > 0) {
        if (FIndex >= FFilled && !Refill())
            throw EInvalidGraphic(FEndMessage);
        // With 10 bytes buffered and full refills, 5000 bytes arrive as 10, 4096 and 894.
        const size_t chunk = std::min(count, FFilled - FIndex);
        std::memcpy(target, FBuffer.data() + FIndex, chunk);
        FIndex += chunk;
        target += chunk;
        count -= chunk;
    }
}

void TBufferedReader::Discard()
{
    FFilled = FIndex = 0;
}
