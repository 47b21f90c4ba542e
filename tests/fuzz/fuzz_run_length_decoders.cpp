// Arbitrary bytes through the run-length decoders, and through the Targa
// packer and back. Input: one byte picks the case, two bytes give the
// output size in units (bytes, or pixels for Targa), the rest is the packed
// data (or, for packing, the pixels). The decoders are called as readers
// call them, on from where the last call left the source, until they stop
// moving it; source and dest must stay within their buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "codecs/run_length_decoders.h"
#include "codecs/targa_rle_decoder.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace {

struct TCase {
    std::function<std::unique_ptr<TDecoder>()> Make;
    size_t UnitBytes;  // output bytes per unit of the unpacked size
};

template <class TDecoderClass, class... TArguments>
TCase Decoding(size_t unitBytes, TArguments... arguments)
{
    return {[=] { return std::make_unique<TDecoderClass>(arguments...); }, unitBytes};
}

const TCase Cases[] = {
    Decoding<TPackbitsRLEDecoder>(1),       Decoding<TPCXRLEDecoder>(1),
    Decoding<TSGIRLEDecoder>(1, uint8_t(8)), Decoding<TSGIRLEDecoder>(1, uint8_t(16)),
    Decoding<TCUTRLEDecoder>(1),            Decoding<TPSPRLEDecoder>(1),
    Decoding<TRLADecoder>(1),               Decoding<TTargaRLEDecoder>(1, 8u),
    Decoding<TTargaRLEDecoder>(2, 15u),     Decoding<TTargaRLEDecoder>(2, 16u),
    Decoding<TTargaRLEDecoder>(3, 24u),     Decoding<TTargaRLEDecoder>(4, 32u),
    Decoding<TTargaRLEDecoder>(2, 12u),
};
constexpr uint32_t PackingDepths[] = {8, 15, 16, 24, 32};
constexpr size_t CaseCount = sizeof Cases / sizeof Cases[0];

void DecodeRowByRow(const TCase& c, const std::vector<uint8_t>& packed, size_t units)
{
    const std::unique_ptr<TDecoder> decoder = c.Make();
    std::vector<uint8_t> output(units * c.UnitBytes);
    const uint8_t* const end = packed.data() + packed.size();
    const uint8_t* source = packed.data();
    for (;;) {
        const uint8_t* const before = source;
        uint8_t* dest = output.data();
        decoder->DecodeBlock(source, dest, int32_t(end - source), int32_t(units));
        // Decoders that move Dest on (Targa's) keep it inside the output.
        Require(source >= before && source <= end && dest >= output.data() && dest <= output.data() + output.size());
        if (source == before || source == end)
            return;
    }
}

// Packed pixels must decode back to themselves.
void PackAndUnpack(uint32_t depth, const std::vector<uint8_t>& data)
{
    const size_t pixelBytes = (depth + 1) / 8;
    const uint32_t count = uint32_t(data.size() / pixelBytes);
    const std::vector<uint8_t> pixels(data.begin(), data.begin() + count * pixelBytes);
    std::vector<uint8_t> packed(count * (pixelBytes + 1));
    TTargaRLEDecoder targa(depth);
    uint32_t stored = 0;
    targa.EncodeBlock(pixels.data(), packed.data(), count, stored);
    Require(stored <= packed.size());
    packed.resize(stored);

    std::vector<uint8_t> unpacked(pixels.size());
    const uint8_t* source = packed.data();
    uint8_t* dest = unpacked.data();
    targa.DecodeBlock(source, dest, int32_t(packed.size()), int32_t(count));
    Require(unpacked == pixels && source == packed.data() + packed.size() && dest == unpacked.data() + unpacked.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TFuzzBytes input(data, size);
    const size_t choice = input.Number(1) % (CaseCount + std::size(PackingDepths));
    const size_t units = input.Number(2);
    const std::vector<uint8_t> packed = input.Rest();
    if (choice < CaseCount)
        DecodeRowByRow(Cases[choice], packed, units);
    else
        PackAndUnpack(PackingDepths[choice - CaseCount], packed);
    return 0;
}
