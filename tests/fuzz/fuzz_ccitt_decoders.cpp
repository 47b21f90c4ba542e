// Arbitrary bytes through the fax decoders. Input: one byte picks the
// decoder and its options (bit 0 group 3, else modified Huffman rows; bit 1
// reversed bit order; bit 2 word-aligned rows; bit 3 two-dimensional rows:
// group 3 with bit 0, else group 4), two bytes the row width, two bytes the
// output size; the rest is the packed strip. The output buffer is exactly
// the size given, so any write past it is reported.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/ccitt_2d_decoders.h"
#include "codecs/ccitt_decoder.h"
#include "codecs/decoder.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace {

std::unique_ptr<TDecoder> MakeDecoder(uint32_t choice, uint32_t rowWidth)
{
    const bool group3 = choice & 1, swapBits = choice & 2, wordAligned = choice & 4, twoDimensional = choice & 8;
    if (twoDimensional && group3)
        return std::make_unique<TCCITTFax3TwoDimensionalDecoder>(1, swapBits, rowWidth);
    if (twoDimensional)
        return std::make_unique<TCCITTFax4Decoder>(0, swapBits, rowWidth);
    if (group3)
        return std::make_unique<TCCITTFax3Decoder>(0, swapBits, wordAligned, rowWidth);
    return std::make_unique<TCCITTMHDecoder>(0, swapBits, wordAligned, rowWidth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzBytes input(data, size);
    const uint32_t choice = input.Number(1);
    const uint32_t rowWidth = input.Number(2);
    const uint32_t unpackedSize = input.Number(2);
    const std::vector<uint8_t> packed = input.Rest();

    std::vector<uint8_t> output(unpackedSize);
    const uint8_t* source = packed.data();
    uint8_t* dest = output.data();
    const bool reportsRows = choice & 8;
    try {
        MakeDecoder(choice, rowWidth)->DecodeBlock(source, dest, int32_t(packed.size()), int32_t(unpackedSize));
    } catch (const EGraphicCompression&) {
        return 0;  // uncompressed mode, refused in words
    }
    // The two-dimensional decoders move dest on past the rows they decoded
    // whole, never past the output, and leave the rows after them white;
    // the others move neither pointer.
    Require(source == packed.data());
    if (!reportsRows) {
        Require(dest == output.data());
        return 0;
    }
    uint8_t* const end = output.data() + output.size();
    Require(dest >= output.data() && dest <= end);
    Require(std::all_of(dest, end, [](uint8_t byte) { return byte == 0; }));
    return 0;
}
