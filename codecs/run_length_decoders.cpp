/*
 * Expands six run-length schemes that differ only in how a header byte is read. Each decoder wraps
 * the packed and unpacked memory in bounded buffers and gives ExpandPackets a lambda that turns a
 * header into a packet kind and count. Only the CUT decoder moves the caller's source pointer, and
 * none of them assigns to dest.
 */
#include "codecs/run_length_decoders.h"

#include "codecs/packet_expansion.h"

namespace {

TUnpackedOutput ByteOutput(uint8_t* dest, int32_t unpackedSize)
{
    return TUnpackedOutput(dest, SizeOrNothing(unpackedSize), 1);
}

}  // namespace

void TPackbitsRLEDecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize,
                                      int32_t unpackedSize)
{
    TPackedInput input(source, packedSize);
    TUnpackedOutput output = ByteOutput(dest, unpackedSize);
    ExpandPackets(input, output, [](uint8_t header) {
        // The header is a signed byte: 2 copies the next 3 bytes, while 0xFE is -2 and repeats the
        // next byte 3 times.
        const int count = static_cast<int8_t>(header);
        if (count >= 0)
            return TPacket{pkLiteral, size_t(count) + 1};
        if (count == -128)
            return TPacket{pkLiteral, 0};  // no operation
        return TPacket{pkRun, size_t(1 - count)};
    });
}

void TPCXRLEDecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    TPackedInput input(source, packedSize);
    TUnpackedOutput output = ByteOutput(dest, unpackedSize);
    ExpandPackets(input, output, [](uint8_t header) {
        // The two top bits mark a run: 0xC5 stores the next byte 5 times. A pixel value of 0xC0 or
        // more therefore has to be packed as a run, even when it occurs once.
        if ((header & 0xC0) == 0xC0)
            return TPacket{pkRun, size_t(header & 0x3F)};
        return TPacket{pkHeaderByte, 1};
    });
}

void TSGIRLEDecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    const size_t unit = FSampleWidth == 8 ? 1 : 2;
    TPackedInput input(source, packedSize);
    // The output counts units, not bytes, so an odd last byte stays unused with 16-bit samples: 7
    // bytes hold 3 units.
    TUnpackedOutput output(dest, SizeOrNothing(unpackedSize) / unit, unit);
    ExpandPackets(
        input, output,
        [](uint8_t header) {
            // The count is masked first, so 0x80 ends the row just as 0 does. 0x85 copies 5 units
            // and 0x05 repeats one 5 times.
            const size_t count = header & 0x7F;
            if (count == 0)
                return TPacket{pkEndOfRow, 0};
            return TPacket{header & 0x80 ? pkLiteral : pkRun, count};
        },
        {.HeaderBytes = unit});
}

void TCUTRLEDecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    TPackedInput input(source, packedSize);
    TUnpackedOutput output = ByteOutput(dest, unpackedSize);
    input.TakeUnits(2, 1);  // the row's packed length
    ExpandPackets(
        input, output,
        [](uint8_t header) {
            // Only a header of exactly 0 ends the row; 0x80 is a run of none, which still uses up
            // its value byte.
            if (header == 0)
                return TPacket{pkEndOfRow, 0};
            return TPacket{header & 0x80 ? pkRun : pkLiteral, size_t(header & 0x7F)};
        },
        {.ReadPastFullOutput = true});
    // Taken after the terminator was read, or at the end of the packed bytes if there was none.
    source = input.Position();
}

void TPSPRLEDecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    TPackedInput input(source, packedSize);
    TUnpackedOutput output = ByteOutput(dest, unpackedSize);
    ExpandPackets(input, output, [](uint8_t header) {
        if (header < 128)
            return TPacket{pkLiteral, header};
        // 130 repeats the next byte twice. Unlike PackBits, counts are stored as they are, without
        // an added one.
        return TPacket{pkRun, size_t(header - 128)};
    });
}

void TRLADecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    TPackedInput input(source, packedSize);
    TUnpackedOutput output = ByteOutput(dest, unpackedSize);
    ExpandPackets(input, output, [](uint8_t header) {
        const int count = static_cast<int8_t>(header);
        // The signs mean the reverse of PackBits: 2 repeats the next byte 3 times, and 0xFE (-2)
        // copies 2 bytes.
        if (count >= 0)
            return TPacket{pkRun, size_t(count) + 1};
        // Negated as an int, so -128 gives a valid count of 128.
        return TPacket{pkLiteral, size_t(-count)};
    });
}
