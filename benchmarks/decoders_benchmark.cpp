// Megabytes of output per second of each run-length decoder on a large
// stream of mixed runs and literal packets, against a plain memcpy of the
// same output size.
//   build-rel/benchmarks/decoders_benchmark [MEGABYTES]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "benchmarks/throughput.h"
#include "codecs/run_length_decoders.h"
#include "codecs/targa_rle_decoder.h"

namespace {

using TBytes = std::vector<uint8_t>;
using THeader = std::function<TBytes(size_t units)>;

// How one scheme writes its packets, so the benchmark can pack a stream.
struct TScheme {
    const char* Name;
    std::function<std::unique_ptr<TDecoder>()> Make;
    // Bytes that one count in a packet header stands for: with 3, as for 24-bit Targa, a run of 5
    // fills 15 bytes.
    size_t UnitBytes;
    bool CountsUnits;  // unpackedSize in units (Targa pixels) rather than bytes
    // Longest packets in units. MaxRun must be at least 2, because Pack takes a remainder by
    // MaxRun - 1.
    size_t MaxLiteral, MaxRun;
    // Give the bytes that precede a packet of the given length; the result may be empty, as for
    // PCX literals.
    THeader LiteralHeader, RunHeader;
    // Written once around the whole stream, not around each packet.
    TBytes Prefix, Suffix;
};

// Wraps a function that computes a one-byte header; a lambda without captures converts to the
// pointer taken here.
THeader Header(uint8_t (*byte)(size_t))
{
    return [byte](size_t units) { return TBytes{byte(units)}; };
}

// Puts the count into the low byte of a big-endian 16-bit word, whose high byte stays zero.
THeader WordHeader(uint8_t (*byte)(size_t))
{
    return [byte](size_t units) { return TBytes{0, byte(units)}; };
}

// The returned function holds copies of the arguments and builds a new decoder from them on each
// call.
template <class TDecoderClass, class... TArguments>
std::function<std::unique_ptr<TDecoder>()> Making(TArguments... arguments)
{
    return [=] { return std::make_unique<TDecoderClass>(arguments...); };
}

// The schemes differ mainly in how a header tells literals from runs. For 5 units PackBits writes
// 4 for a literal and 0xFC for a run, RLA 0xFB and 4, SGI 0x85 and 5, and CUT the reverse of SGI,
// 5 and 0x85. A PCX run of 5 is 0xC5, and its literals go one at a time without a header.
std::vector<TScheme> Schemes()
{
    const THeader none = [](size_t) { return TBytes{}; };
    const THeader targaLiteral = Header([](size_t n) { return uint8_t(n - 1); });
    const THeader targaRun = Header([](size_t n) { return uint8_t(0x80 | (n - 1)); });
    return {
        {"PackBits", Making<TPackbitsRLEDecoder>(), 1, false, 128, 128,
         Header([](size_t n) { return uint8_t(n - 1); }), Header([](size_t n) { return uint8_t(int8_t(1 - int(n))); }),
         {}, {}},
        {"PCX", Making<TPCXRLEDecoder>(), 1, false, 1, 63, none, Header([](size_t n) { return uint8_t(0xC0 | n); }),
         {}, {}},
        {"SGI 8-bit", Making<TSGIRLEDecoder>(uint8_t(8)), 1, false, 127, 127,
         Header([](size_t n) { return uint8_t(0x80 | n); }), Header([](size_t n) { return uint8_t(n); }), {}, {0}},
        {"SGI 16-bit", Making<TSGIRLEDecoder>(uint8_t(16)), 2, false, 127, 127,
         WordHeader([](size_t n) { return uint8_t(0x80 | n); }), WordHeader([](size_t n) { return uint8_t(n); }), {},
         {0, 0}},
        {"CUT", Making<TCUTRLEDecoder>(), 1, false, 127, 127, Header([](size_t n) { return uint8_t(n); }),
         Header([](size_t n) { return uint8_t(0x80 | n); }), {0, 0}, {0}},
        {"Paint Shop Pro", Making<TPSPRLEDecoder>(), 1, false, 127, 127, Header([](size_t n) { return uint8_t(n); }),
         Header([](size_t n) { return uint8_t(128 + n); }), {}, {}},
        {"RLA", Making<TRLADecoder>(), 1, false, 128, 128, Header([](size_t n) { return uint8_t(-int(n)); }),
         Header([](size_t n) { return uint8_t(n - 1); }), {}, {}},
        {"Targa 8-bit", Making<TTargaRLEDecoder>(8u), 1, true, 128, 128, targaLiteral, targaRun, {}, {}},
        {"Targa 24-bit", Making<TTargaRLEDecoder>(24u), 3, true, 128, 128, targaLiteral, targaRun, {}, {}},
        {"Targa 32-bit", Making<TTargaRLEDecoder>(32u), 4, true, 128, 128, targaLiteral, targaRun, {}, {}},
    };
}

void Append(TBytes& packed, const TBytes& bytes)
{
    packed.insert(packed.end(), bytes.begin(), bytes.end());
}

// Literal packets and runs of random lengths in turn, literal bytes below
// 0xC0 so that PCX can store them as themselves.
TBytes Pack(const TScheme& scheme, size_t units, std::mt19937& random)
{
    TBytes packed = scheme.Prefix;
    size_t produced = 0;
    while (produced < units) {
        // Draws 1 to MaxLiteral units, cut to what is left so that the stream unpacks to exactly
        // the units asked for.
        size_t length = std::min<size_t>(1 + random() % scheme.MaxLiteral, units - produced);
        Append(packed, scheme.LiteralHeader(length));
        for (size_t i = 0; i < length * scheme.UnitBytes; ++i)
            packed.push_back(uint8_t(random() % 0xC0));
        produced += length;
        // Without this stop a run of zero units could follow, and headers that store the length
        // minus one would wrap round to 0xFF.
        if (produced == units)
            break;
        // Draws 2 to MaxRun units; for PCX, 2 plus 0 to 61. The cut at the end may leave a run of
        // 1, for which PackBits writes 0: a literal of one byte, which unpacks to the same output.
        length = std::min<size_t>(2 + random() % (scheme.MaxRun - 1), units - produced);
        Append(packed, scheme.RunHeader(length));
        for (size_t i = 0; i < scheme.UnitBytes; ++i)
            packed.push_back(uint8_t(random()));
        produced += length;
    }
    Append(packed, scheme.Suffix);
    return packed;
}

}  // namespace

int main(int argc, char** argv)
{
    const size_t megabytes = argc > 1 ? size_t(std::atoi(argv[1])) : 64;
    // One generator serves the schemes in turn, so adding or moving a scheme changes the streams
    // of those after it.
    std::mt19937 random(11);
    TBytes output(megabytes << 20, 0);
    const double memcpyRate = MemcpyMegabytesPerSecond(output.size());
    std::printf("%zu MB of output; memcpy %.0f MB/s\n", megabytes, memcpyRate);
    for (const TScheme& scheme : Schemes()) {
        // Rounds down: 64 MB hold 22369621 pixels of 3 bytes with one byte left over, so the sizes
        // below come from the units rather than from the buffer.
        const size_t units = output.size() / scheme.UnitBytes;
        const TBytes packed = Pack(scheme, units, random);
        // Sizes reach the decoder as signed 32-bit numbers, so the output asked for has to stay
        // below 2048 MB.
        const int32_t unpackedSize = int32_t(scheme.CountsUnits ? units : units * scheme.UnitBytes);
        const std::unique_ptr<TDecoder> decoder = scheme.Make();
        const double rate = MegabytesPerSecond(units * scheme.UnitBytes, [&] {
            // Set anew inside the lambda, so that whenever it runs it starts at the head of both
            // buffers.
            const uint8_t* source = packed.data();
            uint8_t* dest = output.data();
            decoder->DecodeBlock(source, dest, int32_t(packed.size()), unpackedSize);
        });
        std::printf("%-16s %8.0f MB/s   packed %5.1f%%   ratio to memcpy %.3f\n", scheme.Name, rate,
                    100.0 * packed.size() / (units * scheme.UnitBytes), rate / memcpyRate);
    }
}
