// Arbitrary bytes through the TIFF LZW decoder: the output size (2 bytes),
// then the packed bytes, decoded twice into one decoder as two strips. Reads
// and writes must stay within the buffers, and dest may only move on within
// the output.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/lzw_decoder.h"
#include "tests/fuzz/fuzz_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzBytes input(data, size);
    const size_t outputSize = input.Number(2);
    const std::vector<uint8_t> packed = input.Rest();
    TLZWDecoder decoder;
    for (int strip = 0; strip < 2; ++strip) {
        std::vector<uint8_t> output(outputSize);
        const uint8_t* source = packed.data();
        uint8_t* dest = output.data();
        decoder.DecodeBlock(source, dest, int32_t(packed.size()), int32_t(output.size()));
        Require(source == packed.data() && dest >= output.data() && dest <= output.data() + output.size());
    }
    return 0;
}
