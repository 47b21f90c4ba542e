// Megabytes of output per second of the modified Huffman fax decoder on a
// large strip of fax-width rows, against a plain memcpy of the same output.
//   build-rel/benchmarks/fax_decoder_benchmark [ROWS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "benchmarks/throughput.h"
#include "codecs/ccitt_decoder.h"

namespace {

// Divisible by 8, so a row of one-bit pixels fills exactly 216 bytes and the output size needs no
// rounding.
constexpr uint32_t FaxWidth = 1728;

// Packs strings of '0' and '1' into bytes, highest bit first. FBit counts the bits written or
// skipped so far.
class TBitWriter {
public:
    void Put(const char* bits)
    {
        for (; *bits != '\0'; ++bits, ++FBit) {
            // A byte is added, as zero, only when its first bit arrives; '0' bits and skipped bits
            // thus need no writing.
            if (FBit % 8 == 0)
                Bytes.push_back(0);
            if (*bits == '1')
                Bytes.back() = uint8_t(Bytes.back() | (0x80 >> (FBit % 8)));
        }
    }
    // Moves 13 to 16 and leaves 16 alone; the next Put then opens a new byte.
    void AlignToByte() { FBit = (FBit + 7) / 8 * 8; }
    std::vector<uint8_t> Bytes;

private:
    size_t FBit = 0;
};

// Finds the code for exactly this run length. Lengths without a code of their own end the program,
// so PutRun splits them first.
const char* CodeOf(bool white, int32_t run)
{
    for (const TCCITTCode& code : CCITTCodes(white))
        if (code.Run == run)
            return code.Bits;
    std::abort();
}

// A run of 100 becomes the codes for 64 and 36, and a run of 64 those for 64 and 0: the second
// code is needed even for zero, because it is what ends a run in this coding.
void PutRun(TBitWriter& writer, bool white, uint32_t run)
{
    if (run >= 64)
        writer.Put(CodeOf(white, int32_t(run / 64 * 64)));
    writer.Put(CodeOf(white, int32_t(run % 64)));
}

// Rows like scanned text: short black strokes in longer white gaps.
std::vector<uint8_t> TextLikeStrip(uint32_t rows, std::mt19937& random)
{
    TBitWriter writer;
    for (uint32_t row = 0; row < rows; ++row) {
        // Each row starts with white, as the coding requires, and then alternates.
        uint32_t x = 0;
        bool white = true;
        while (x < FaxWidth) {
            // White runs are 1 to 120 pixels and black ones 1 to 12, cut at the edge so that a row
            // adds up to the full width.
            const uint32_t run = std::min<uint32_t>(FaxWidth - x, uint32_t(white ? 1 + random() % 120 : 1 + random() % 12));
            PutRun(writer, white, run);
            x += run;
            white = !white;
        }
        writer.AlignToByte();
    }
    return writer.Bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    const uint32_t rows = argc > 1 ? uint32_t(std::atoi(argv[1])) : 100000;
    std::mt19937 random(3);
    const std::vector<uint8_t> packed = TextLikeStrip(rows, random);
    std::vector<uint8_t> output(size_t(rows) * FaxWidth / 8);
    TCCITTMHDecoder decoder(0, false, false, FaxWidth);
    const double decoded = MegabytesPerSecond(output.size(), [&] {
        const uint8_t* source = packed.data();
        uint8_t* dest = output.data();
        decoder.DecodeBlock(source, dest, int32_t(packed.size()), int32_t(output.size()));
    });
    const double copied = MemcpyMegabytesPerSecond(output.size());
    std::printf("%u rows of %u pixels, %.1f MB packed into %.1f MB\n", rows, FaxWidth, packed.size() / 1e6,
                output.size() / 1e6);
    std::printf("MH decoder %8.1f MB/s   memcpy %8.1f MB/s   ratio %.4f\n", decoded, copied, decoded / copied);
}
