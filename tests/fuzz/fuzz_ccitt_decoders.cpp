// Arbitrary bytes through the fax decoders. Input: one byte picks the
// decoder and its options, two bytes the row width, two bytes the output
// size; the rest is the packed strip. The output buffer is exactly the size
// given, so any write past it is reported.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/ccitt_decoder.h"
#include "tests/fuzz/fuzz_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzBytes input(data, size);
    const uint32_t choice = input.Number(1);
    const uint32_t rowWidth = input.Number(2);
    const uint32_t unpackedSize = input.Number(2);
    const std::vector<uint8_t> packed = input.Rest();
    const bool swapBits = choice & 2, wordAligned = choice & 4;

    std::vector<uint8_t> output(unpackedSize);
    const uint8_t* source = packed.data();
    uint8_t* dest = output.data();
    if (choice & 1)
        TCCITTFax3Decoder(0, swapBits, wordAligned, rowWidth)
            .DecodeBlock(source, dest, int32_t(packed.size()), int32_t(unpackedSize));
    else
        TCCITTMHDecoder(0, swapBits, wordAligned, rowWidth)
            .DecodeBlock(source, dest, int32_t(packed.size()), int32_t(unpackedSize));
    Require(source == packed.data() && dest == output.data());
    return 0;
}
