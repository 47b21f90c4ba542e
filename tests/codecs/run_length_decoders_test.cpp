// The run-length decoders, one table of cases each: the documented examples,
// then packets that cross the end of the output or of the packed bytes,
// which must be cut there.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codecs/run_length_decoders.h"
#include "codecs/targa_rle_decoder.h"
#include "tests/codecs/decoder_test_support.h"

namespace {

// Runs tables of hand-packed bytes through the run-length decoders and compares the stored bytes
// and the movement of both pointers. Packed and expected bytes are written as hex text in a TCase.
// ExpectCases takes a factory built by Making, creates a decoder for every case and decodes
// through DecodeOnce. UnpackedSize is passed on as the case gives it, in the decoder's own unit:
// pixels for Targa, bytes for the others.
struct TCase {
    std::string What;
    std::string Packed;
    int32_t UnpackedSize;
    std::string Expected;
    ptrdiff_t SourceMoved = 0;  // only Targa and CUT move it on
};

// Targa's decoder also moves the output on past what it stored.
enum TDestination { dtStays, dtMovesOn };

// Times(2, "01 02") gives "01 02 01 02 " with a space at the end, so the text goes through
// HexBytes or Written and is not compared as it stands.
std::string Times(int count, const std::string& hex)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += hex + " ";
    return text;
}

// unitBytes: output bytes per unit of UnpackedSize (Targa counts pixels).
void ExpectCases(const std::function<std::unique_ptr<TDecoder>()>& makeDecoder, const std::vector<TCase>& cases,
                 size_t unitBytes = 1, TDestination destination = dtStays)
{
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // A negative size means an empty buffer here; cast directly, -5 would become a huge
        // size_t. The decoder still receives the -5 itself.
        const size_t outputBytes = c.UnpackedSize > 0 ? size_t(c.UnpackedSize) * unitBytes : 0;
        // A new decoder for every case, so no state can pass from one case to the next.
        const std::unique_ptr<TDecoder> decoder = makeDecoder();
        const TDecodeResult result = DecodeOnce(*decoder, HexBytes(c.Packed), outputBytes, c.UnpackedSize);
        EXPECT_EQ(Hex(result.Output), Written(c.Expected, outputBytes));
        EXPECT_EQ(result.SourceMoved, c.SourceMoved);
        // Bytes stored are what counts, not the size asked for: a Targa literal cut after two
        // whole pixels moves the destination 6 bytes.
        EXPECT_EQ(result.DestMoved, destination == dtMovesOn ? ptrdiff_t(HexBytes(c.Expected).size()) : 0);
    }
}

template <class TDecoderClass, class... TArguments>
std::function<std::unique_ptr<TDecoder>()> Making(TArguments... arguments)
{
    // The arguments are captured by value, so the factory stays usable after Making returns, and
    // every call builds another decoder.
    return [=] { return std::make_unique<TDecoderClass>(arguments...); };
}

// The header is a signed byte: n from 0 up means n + 1 literal bytes, a negative n means 1 - n
// copies. FD is -3 and gives 4 copies, 01 gives 2 literals.
TEST(PackbitsRLEDecoder, DecodesPackets)
{
    ExpectCases(Making<TPackbitsRLEDecoder>(), {
        {"-128 is skipped, the literal is cut to the one byte left", "80 05 AA", 3, "AA"},
        {"a run of 3 cut to the output", "FE 41", 2, "41 41"},
        {"a run of 3, then the packed bytes end", "FE 41", 10, "41 41 41"},
        {"literal and run", "01 0A 0B FD 0C", 6, "0A 0B 0C 0C 0C 0C"},
        {"a literal cut at the output end", "03 01 02 03 04 05", 2, "01 02"},
        {"a run with its value byte missing stores nothing", "00 0A FE", 10, "0A"},
        {"negative sizes offer nothing", "FE 41", -5, ""},
    });
}

// A byte with both top bits set is a run header with the count in its low six bits: C3 is 3, FF is
// 63. C0 counts 0 but still takes its value byte, so 55 is not read as a literal.
TEST(PCXRLEDecoder, DecodesPackets)
{
    ExpectCases(Making<TPCXRLEDecoder>(), {
        {"a run of 3, then a literal byte", "C3 07 12", 4, "07 07 07 12"},
        {"a run of 0 stores nothing", "C0 55 01", 1, "01"},
        {"a run of 63 cut to the 5 bytes wanted", "FF 09", 5, Times(5, "09")},
        {"a run with its value byte missing stores nothing", "12 C5", 10, "12"},
        {"the packed bytes end before the output is full", "12 34", 10, "12 34"},
    });
}

// The high bit marks a run and the low seven bits hold the count less one: 81 is 2 pixels, FF is
// 128. The source moves past a whole packet even if its pixels do not all fit: header 02 takes 1 +
// 3 * 3 = 10 bytes although two pixels are stored.
TEST(TargaRLEDecoder, DecodesWholePixelsAndMovesSourceAndDestOn)
{
    ExpectCases(Making<TTargaRLEDecoder>(24u), {
        {"a run of 2", "81 01 02 03", 2, "01 02 03 01 02 03", 4},
        {"a literal of 1", "00 01 02 03", 1, "01 02 03", 4},
        {"a run of 128 consumed whole, 100 pixels stored", "FF 01 02 03", 100, Times(100, "01 02 03"), 4},
        {"stops at the pixels wanted, before the next packet", "00 01 02 03 80 04 05 06", 1, "01 02 03", 4},
        {"a literal of 3 consumed whole, 2 pixels stored", "02 01 02 03 04 05 06 07 08 09 80 0A 0B 0C", 2,
         "01 02 03 04 05 06", 10},
        {"a literal cut at the packed end keeps its whole pixels", "02 01 02 03 04 05 06 07", 5,
         "01 02 03 04 05 06", 8},
        {"a run of an incomplete pixel stores nothing", "81 01 02", 5, "", 3},
        {"nothing wanted, nothing consumed", "81 01 02 03", 0, "", 0},
    }, 3, dtMovesOn);
}

TEST(TargaRLEDecoder, KnowsThePixelSizeOfEachDepth)
{
    const struct {
        uint32_t Depth;
        std::string Pixel;
    } depths[] = {{8, "11"}, {15, "11 22"}, {16, "11 22"}, {24, "11 22 33"}, {32, "11 22 33 44"}};
    for (const auto& depth : depths) {
        const size_t pixelBytes = HexBytes(depth.Pixel).size();
        // A run of 3 and a literal of 1 make the 4 pixels asked for. At 24 bits the source moves 2
        // headers + 2 * 3 bytes = 8.
        const std::string packed = "82 " + depth.Pixel + " 00 " + depth.Pixel;
        ExpectCases(Making<TTargaRLEDecoder>(depth.Depth),
                    {{"depth " + std::to_string(depth.Depth), packed, 4, Times(4, depth.Pixel),
                      ptrdiff_t(2 + 2 * pixelBytes)}},
                    pixelBytes, dtMovesOn);
    }
    // An unknown depth must leave the source, the destination and the 4-byte buffer as they were.
    ExpectCases(Making<TTargaRLEDecoder>(12u), {{"depth 12 decodes nothing", "81 01 02 03", 2, "", 0}}, 2, dtMovesOn);
}

// Here the high bit marks a literal, the reverse of Targa, and the low seven bits are the plain
// count: 83 is 3 literals, 02 is 2 copies. Count 0 ends the row, so the 55 after it is not read.
TEST(SGIRLEDecoder, DecodesByteRows)
{
    ExpectCases(Making<TSGIRLEDecoder>(uint8_t(8)), {
        {"a literal of 3, a run of 2, the end", "83 0A 0B 0C 02 07 00 55", 8, "0A 0B 0C 07 07"},
        {"a literal cut at the output end", "85 01 02 03 04 05 00", 3, "01 02 03"},
        {"a run cut at the output end", "7F 09 00", 4, "09 09 09 09"},
        {"a row without its end stops with the packed bytes", "82 0A", 10, "0A"},
    });
}

// Header and pixels are two-byte words. The count sits in the header's second byte, and pixel
// words are stored in the order they arrive. Of 5 output bytes only 4 are filled, since half a
// word is not written.
TEST(SGIRLEDecoder, Decodes16BitRowsInTheFilesByteOrder)
{
    ExpectCases(Making<TSGIRLEDecoder>(uint8_t(16)), {
        {"a literal of 2 words, a run of 3, the end", "00 82 12 34 56 78 00 03 00 01 00 00", 10,
         "12 34 56 78 00 01 00 01 00 01"},
        {"only the low byte of the header counts", "FF 02 AB CD 00 00", 4, "AB CD AB CD"},
        {"no half word at an odd output end", "00 03 AB CD 00 00", 5, "AB CD AB CD"},
        {"a literal cut at the packed end keeps its whole words", "00 82 12 34 56", 8, "12 34"},
        {"half a header ends the row", "00", 4, ""},
    });
}

// Two length bytes come before the packets, but the zero header ends the row: in the overflowing
// row a length of 5 would stop at byte 7, while 9 are consumed. 80 is a run of 0 with a value
// byte, not an end.
TEST(CUTRLEDecoder, DecodesOneRowAndMovesSourcePastIt)
{
    ExpectCases(Making<TCUTRLEDecoder>(), {
        {"a run of 3, a literal of 2, the end", "05 00 83 09 02 01 02 00 07 00 81 44 00", 8, "09 09 09 01 02", 8},
        {"a row overflowing the output still ends past its end", "05 00 85 09 03 01 02 03 00 AA", 3, "09 09 09", 9},
        {"a run of 0 consumes its value byte", "05 00 80 09 01 33 00", 4, "33", 7},
        {"a row without its end stops with the packed bytes", "05 00 03 01", 4, "01", 4},
        {"a lone length byte", "05", 4, "", 1},
    });
}

// Headers above 128 are runs of header - 128, so 83 is 3 copies. 80 is a run of 0 that still takes
// the 05 after it, which leaves 01 AA as a literal of one.
TEST(PSPRLEDecoder, DecodesPackets)
{
    ExpectCases(Making<TPSPRLEDecoder>(), {
        {"a run of 3, a literal of 2", "83 11 02 22 33", 5, "11 11 11 22 33"},
        {"headers 0 and 128 store nothing", "00 80 05 01 AA", 4, "AA"},
        {"a run cut at the output end", "FF 07", 3, "07 07 07"},
        {"a literal cut at the packed end", "05 01 02", 8, "01 02"},
    });
}

// The signs are the reverse of PackBits: 02 means 3 copies, FE is -2 and means 2 literals.
TEST(RLADecoder, DecodesPackets)
{
    ExpectCases(Making<TRLADecoder>(), {
        {"a run of 3, a literal of 2", "02 44 FE 01 02", 5, "44 44 44 01 02"},
        {"a run cut at the output end", "7F 07", 10, Times(10, "07")},
        {"a literal cut at the packed end", "FD 01", 4, "01"},
        {"a run with its value byte missing stores nothing", "00", 4, ""},
    });
}

TEST(RunLengthDecoders, EncodeBlockDoesNothing)
{
    const std::vector<std::function<std::unique_ptr<TDecoder>()>> decoders = {
        Making<TPackbitsRLEDecoder>(), Making<TPCXRLEDecoder>(),  Making<TSGIRLEDecoder>(uint8_t(8)),
        Making<TCUTRLEDecoder>(),      Making<TPSPRLEDecoder>(), Making<TRLADecoder>(),
    };
    const TBytes pixels = HexBytes("01 01 01 01");
    for (const auto& makeDecoder : decoders) {
        TBytes packed(8, Untouched);
        // Any value but 0 would do: it shows that the count is left alone and not set to zero.
        // Targa is absent from the list because its EncodeBlock does pack.
        uint32_t bytesStored = 77;
        makeDecoder()->EncodeBlock(pixels.data(), packed.data(), 4, bytesStored);
        EXPECT_EQ(packed, TBytes(8, Untouched));
        EXPECT_EQ(bytesStored, 77u);
    }
}

}  // namespace
