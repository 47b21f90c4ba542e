#include "readers/decoded_extent.h"

#include <algorithm>
#include <cstring>

#include "codecs/decoder.h"

// The decoders fill their output from the start without gaps, so the row is
// decoded over two backgrounds that differ in every byte: the bytes written
// are equal in both, the first byte left alone is where they differ.
size_t DecodeAndMeasure(TDecoder& decoder, const uint8_t*& source, int32_t packedSize, uint8_t* dest,
                        size_t destBytes, int32_t unpackedSize, std::vector<uint8_t>& scratch)
{
    if (destBytes == 0)
        return 0;
    scratch.assign(2 * destBytes, 0x00);
    uint8_t* onZeros = scratch.data();
    uint8_t* onOnes = onZeros + destBytes;
    std::fill_n(onOnes, destBytes, uint8_t{0xFF});

    const uint8_t* first = source;
    decoder.DecodeBlock(first, onZeros, packedSize, unpackedSize);
    decoder.DecodeBlock(source, onOnes, packedSize, unpackedSize);

    const size_t written = static_cast<size_t>(std::mismatch(onZeros, onZeros + destBytes, onOnes).first - onZeros);
    std::memcpy(dest, scratch.data(), written);
    return written;
}
