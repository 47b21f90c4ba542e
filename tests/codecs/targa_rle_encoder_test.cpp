// Packing Targa pixels: the documented packets, the 128-pixel limit of a
// packet, and packed rows that decode back to the pixels at every depth.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "codecs/targa_rle_decoder.h"
#include "tests/codecs/decoder_test_support.h"

namespace {

// Packs pixels with TTargaRLEDecoder's EncodeBlock and compares the packets with hand-written
// ones, or decodes them again with the same class. Encode turns the byte count of the pixels into
// the pixel count the encoder takes, and returns the packed bytes as hex text beside the byte
// count the encoder reported.
struct TEncoded {
    std::string Packed;
    uint32_t BytesStored;
};

TEncoded Encode(uint32_t depth, const TBytes& pixels, size_t pixelBytes)
{
    const uint32_t count = static_cast<uint32_t>(pixels.size() / pixelBytes);
    TBytes packed(count * (pixelBytes + 1), Untouched);  // the documented worst case
    uint32_t bytesStored = 0;
    TTargaRLEDecoder(depth).EncodeBlock(pixels.data(), packed.data(), count, bytesStored);
    // The cap keeps a count larger than the buffer from growing it with zeros; BytesStored still
    // carries the reported number, so the tests see it.
    packed.resize(std::min<size_t>(bytesStored, packed.size()));
    return {Hex(packed), bytesStored};
}

TEST(TargaRLEEncoder, PacksRunsAndLiterals)
{
    const struct {
        const char* What;
        std::string Pixels;
        std::string Packed;
    } cases[] = {
        {"a run, then two literals of one", "05 05 05 07 08", "82 05 00 07 00 08"},
        {"a literal up to the run", "01 02 03 03", "01 01 02 81 03"},
        {"a lone pixel", "09", "00 09"},
    };
    for (const auto& c : cases) {
        const TEncoded encoded = Encode(8, HexBytes(c.Pixels), 1);
        EXPECT_EQ(encoded.Packed, Hex(HexBytes(c.Packed))) << c.What;
        EXPECT_EQ(encoded.BytesStored, HexBytes(c.Packed).size()) << c.What;
    }
}

TEST(TargaRLEEncoder, SplitsPacketsAt128Pixels)
{
    // 300 = 128 + 128 + 44 pixels. A run header is 0x80 plus the count less one: FF for 128, AB
    // for 44.
    const TEncoded run = Encode(8, TBytes(300, 0x42), 1);
    EXPECT_EQ(run.Packed, "FF 42 FF 42 AB 42");

    // The values wrap from 255 to 0, yet neighbours still differ, so no run can form.
    TBytes ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint8_t>(i);
    const TEncoded literal = Encode(8, ramp, 1);
    EXPECT_EQ(literal.BytesStored, 300u + 4u);  // 128 + 128 + 43 + the last pixel alone
    EXPECT_EQ(literal.Packed.substr(0, 2), "7F");
}

TEST(TargaRLEEncoder, PackedPixelsDecodeBackAtEveryDepth)
{
    std::mt19937 random(5);
    for (const uint32_t depth : {8u, 15u, 16u, 24u, 32u}) {
        // Rounds 15 bits up to 2 bytes and leaves the rest exact: 16 gives 17 / 8 = 2, 24 gives 3.
        const size_t pixelBytes = (depth + 1) / 8;
        // Pixels from a small palette in runs of random length, so both
        // packet kinds and the limits occur.
        TBytes pixels;
        while (pixels.size() < 2000 * pixelBytes) {
            const uint8_t shade = uint8_t(random() % 4);
            // About one draw in three makes a run of up to 299 pixels, beyond the packet limit; a
            // length of 0 adds nothing. The fixed seed repeats the same pixels on every run.
            const size_t length = random() % 3 == 0 ? random() % 300 : 1;
            for (size_t i = 0; i < length * pixelBytes; ++i)
                pixels.push_back(uint8_t(shade + i % pixelBytes));
        }
        const TEncoded encoded = Encode(depth, pixels, pixelBytes);
        const TBytes packed = HexBytes(encoded.Packed);
        // Stops here on a mismatch, since decoding a cut buffer would say nothing more.
        ASSERT_EQ(packed.size(), encoded.BytesStored) << "depth " << depth;

        TTargaRLEDecoder decoder(depth);
        const int32_t count = int32_t(pixels.size() / pixelBytes);
        const TDecodeResult decoded = DecodeOnce(decoder, packed, pixels.size(), count);
        EXPECT_EQ(decoded.Output, pixels) << "depth " << depth;
        EXPECT_EQ(size_t(decoded.SourceMoved), packed.size()) << "depth " << depth;
    }
}

TEST(TargaRLEEncoder, OtherDepthsStoreNothing)
{
    EXPECT_EQ(Encode(12, HexBytes("01 02 03 04"), 2).BytesStored, 0u);
}

}  // namespace
