/*
 * Reads and writes the length-prefixed pieces a GIF file is made of, straight from and to the
 * stream. Running out of data raises an exception for a fixed record, but gives an empty result
 * for a single byte and ends a list of sub-blocks.
 */
#include "formats/gif/gif_reading.h"

#include "platform/streams.h"
#include "formats/gif/gif_messages.h"
#include "formats/gif/gif_types.h"

void ReadGIFRecord(TStream& stream, void* buffer, size_t count)
{
    if (stream.Read(buffer, count) != count)
        throw GIFException(SGIFPrematureEnd);
}

std::optional<uint8_t> ReadGIFByte(TStream& stream)
{
    uint8_t byte = 0;
    if (stream.Read(&byte, 1) != 1)
        return std::nullopt;
    return byte;
}

std::optional<uint8_t> PeekGIFByte(TStream& stream)
{
    const std::optional<uint8_t> byte = ReadGIFByte(stream);
    // At the end of the stream nothing was read, so there is nothing to step back over.
    if (byte)
        StepBackOneByte(stream);
    return byte;
}

void StepBackOneByte(TStream& stream)
{
    stream.Seek(-1, soCurrent);
}

TGIFSubBlocks ReadGIFSubBlocks(TStream& stream)
{
    TGIFSubBlocks blocks;
    for (std::optional<uint8_t> length = ReadGIFByte(stream); length && *length > 0; length = ReadGIFByte(stream)) {
        std::vector<uint8_t> block(*length);
        block.resize(stream.Read(block.data(), block.size()));
        blocks.push_back(std::move(block));
    }
    return blocks;
}

void WriteGIFSubBlocks(TStream& stream, const TGIFSubBlocks& blocks)
{
    for (const auto& block : blocks) {
        // The length has to fit one byte and be above zero, since a zero byte ends the list when
        // it is read back.
        const auto length = static_cast<uint8_t>(block.size());
        stream.WriteBuffer(&length, 1);
        stream.WriteBuffer(block.data(), length);
    }
    const uint8_t terminator = 0;
    stream.WriteBuffer(&terminator, 1);
}
