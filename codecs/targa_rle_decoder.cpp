#include "codecs/targa_rle_decoder.h"

#include <algorithm>
#include <cstring>

#include "codecs/packet_expansion.h"

namespace {

constexpr uint32_t MaxPacketPixels = 128;

size_t PixelBytes(uint32_t pixelDepth)
{
    switch (pixelDepth) {
    case 8:
        return 1;
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

// Pixels up to, not including, the first one that equals its successor;
// all but the last when no neighbours are equal, which leaves the last
// pixel for the next packet. A lone pixel is a literal of one.
uint32_t LiteralLength(const uint8_t* pixels, uint32_t count, size_t pixelBytes)
{
    if (count == 1)
        return 1;
    const uint32_t limit = std::min(count - 1, MaxPacketPixels);
    uint32_t length = 0;
    while (length < limit &&
           std::memcmp(pixels + length * pixelBytes, pixels + (length + 1) * pixelBytes, pixelBytes) != 0)
        ++length;
    return length;
}

uint32_t RunLength(const uint8_t* pixels, uint32_t count, size_t pixelBytes)
{
    const uint32_t limit = std::min(count, MaxPacketPixels);
    uint32_t length = 1;
    while (length < limit && std::memcmp(pixels, pixels + length * pixelBytes, pixelBytes) == 0)
        ++length;
    return length;
}

}  // namespace

void TTargaRLEDecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    const size_t pixelBytes = PixelBytes(FPixelDepth);
    if (pixelBytes == 0)
        return;
    TPackedInput input(source, packedSize);
    TUnpackedOutput output(dest, SizeOrNothing(unpackedSize), pixelBytes);
    ExpandPackets(input, output, [](uint8_t header) {
        return TPacket{header & 0x80 ? pkRun : pkLiteral, size_t(header & 0x7F) + 1};
    });
    source = input.Position();
    dest = output.Position();
}

void TTargaRLEDecoder::EncodeBlock(const uint8_t* source, uint8_t* dest, uint32_t count, uint32_t& bytesStored)
{
    bytesStored = 0;
    const size_t pixelBytes = PixelBytes(FPixelDepth);
    if (pixelBytes == 0)
        return;
    while (count > 0) {
        // A literal packet and a run never come from the same pass: a literal
        // ends where two equal neighbours start a run.
        const uint32_t literal = LiteralLength(source, count, pixelBytes);
        const uint32_t pixels = literal > 0 ? literal : RunLength(source, count, pixelBytes);
        const size_t storedBytes = (literal > 0 ? literal : 1) * pixelBytes;
        *dest++ = static_cast<uint8_t>((pixels - 1) | (literal > 0 ? 0x00 : 0x80));
        std::memcpy(dest, source, storedBytes);
        dest += storedBytes;
        source += pixels * pixelBytes;
        count -= pixels;
        bytesStored += static_cast<uint32_t>(storedBytes + 1);
    }
}
