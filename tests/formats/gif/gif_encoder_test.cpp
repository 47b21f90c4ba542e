// The LZW encoder, its dictionary and its sub-block writer, byte for byte.
#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "tests/formats/gif/gif_test_support.h"
#include "formats/gif/gif_block_writer.h"
#include "formats/gif/gif_encoder.h"
#include "formats/gif/gif_hash_table.h"

namespace {

// Gives the image data of one frame alone: the code size byte, the sub-blocks and the closing
// zero, with no GIF header or frame descriptor before them. That is why the tests read the code
// stream from offset 0.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& indices, int width, int height, int bits, int colors = 256,
                            bool interlaced = false)
{
    TMemoryStream stream;
    TLZWEncoder encoder;
    encoder.EncodeFrame(stream, bits, width, height, interlaced, indices.data(), colors);
    return stream.Data();
}

// Pixels in which no two neighbours repeat an earlier pair, so that every
// pixel misses the dictionary and is written as a code of its own.
std::vector<uint8_t> PixelsWithoutRepeatedPairs(size_t count)
{
    // One row of bits for each pixel value, marking the values that have already followed it.
    std::vector<std::bitset<256>> used(256);
    std::vector<uint8_t> pixels = {0};
    while (pixels.size() < count) {
        const uint8_t from = pixels.back();
        int step = 1;
        // Takes the nearest following value whose pair is still unused; the cast wraps 255 + 1 to
        // 0. The pixels start 0, 1, 2 up to 255, then 0 again, and since 0 to 1 is used the next
        // is 2. The search ends only while the current value has an unused follower, so count must
        // stay far below the 65536 possible pairs.
        while (used[from][static_cast<uint8_t>(from + step)])
            ++step;
        const uint8_t to = static_cast<uint8_t>(from + step);
        used[from][to] = true;
        pixels.push_back(to);
    }
    return pixels;
}

TEST(LZWEncoder, SmallFramesEncodeByteForByte)
{
    const struct {
        const char* Name;
        std::vector<uint8_t> Indices;
        int Width, Height, Bits, Colors;
        // Codes are packed from the lowest bit up. In the first case 256 fills one byte with 0x00
        // and sets bit 0 of the next, where 215 shifted left by one adds 0xAE, making 0xAF.
        std::vector<uint8_t> Expected;
    } cases[] = {
        // Codes 256, 215, 257 in 9 bits.
        {"one white pixel", {215}, 1, 1, 8, 256, {0x08, 0x04, 0x00, 0xAF, 0x05, 0x04, 0x00}},
        // Codes 256, 0, 258, 0, 257: the second and third pixel are one code.
        {"2 x 2 of index 0", {0, 0, 0, 0}, 2, 2, 8, 256, {0x08, 0x06, 0x00, 0x01, 0x08, 0x04, 0x10, 0x10, 0x00}},
        // A 2-entry table has code size 2: codes 4, 1, 0, 5 in 3 bits.
        {"two colours", {1, 0}, 2, 1, 1, 2, {0x02, 0x02, 0x0C, 0x0A, 0x00}},
        // No pixels: the end code alone.
        {"no pixels", {}, 0, 0, 8, 256, {0x08, 0x02, 0x01, 0x01, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode(c.Indices, c.Width, c.Height, c.Bits, c.Colors), c.Expected) << c.Name;
}

TEST(LZWEncoder, FullTableIsClearedAtTheNextMissAfterCode4094)
{
    // Codes 258..4094 take the first 3837 misses, so pixel 3838 is the first
    // after the clear.
    const std::vector<uint8_t> pixels = PixelsWithoutRepeatedPairs(4000);
    const TCodeStream stream = ReadCodeStream(Encode(pixels, 4000, 1, 8), 0);

    std::vector<int> expected = {256};
    // Each miss writes the pixel before it. Pixel 3837, counted from 0, causes the last miss that
    // still gets a code, 4094; pixel 3838 misses with the table full, so pixels 0 to 3837 are out
    // before the clear.
    expected.insert(expected.end(), pixels.begin(), pixels.begin() + 3838);
    expected.push_back(256);
    expected.insert(expected.end(), pixels.begin() + 3838, pixels.end());
    expected.push_back(257);
    ASSERT_EQ(stream.Codes, expected);
    // One opening clear code and 3838 pixels come before it. A reader still expects 12 bits at
    // that point, so the clear code itself goes out in 12 and only the code after it drops to 9.
    const size_t clear = 3839;
    EXPECT_EQ(stream.Widths[clear - 1], 12);
    EXPECT_EQ(stream.Widths[clear], 12);
    EXPECT_EQ(stream.Widths[clear + 1], 9);
}

TEST(LZWEncoder, CompressedDataFillsBlocksOf255BytesWithoutAnEmptyOne)
{
    // N pixels without repeated pairs give N + 2 codes of 9 bits.
    const struct {
        size_t Pixels;
        std::vector<size_t> Blocks;
    } cases[] = {{223, {254}}, {224, {255}}, {225, {255, 1}}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> file = Encode(PixelsWithoutRepeatedPairs(c.Pixels), int(c.Pixels), 1, 8);
        const TCodeStream stream = ReadCodeStream(file, 0);
        EXPECT_EQ(stream.BlockSizes, c.Blocks) << c.Pixels << " pixels";
        EXPECT_EQ(stream.End, file.size()) << c.Pixels << " pixels";
    }
    const std::vector<uint8_t> exact = Encode(PixelsWithoutRepeatedPairs(224), 224, 1, 8);
    // Code size, block length, 255 bytes of data and the closing zero. A full last block must not
    // bring a second zero-length block, which would end the data early and leave a stray byte.
    ASSERT_EQ(exact.size(), 1u + 1 + 255 + 1);
    EXPECT_EQ(exact[1], 0xFF);
    EXPECT_EQ(exact.back(), 0x00);
}

TEST(LZWEncoder, InterlacedFramesGoInFourPasses)
{
    const struct {
        int Height;
        std::vector<int> RowOrder;
    } cases[] = {
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {3, {0, 2, 1}},
        {1, {0}},
    };
    for (const auto& c : cases) {
        // One pixel per row, the row number as its index.
        std::vector<uint8_t> rows;
        for (int row = 0; row < c.Height; ++row)
            rows.push_back(static_cast<uint8_t>(row));
        // The row numbers all differ, so no pair repeats and each row becomes one code; the code
        // stream then spells out the order of the rows.
        std::vector<int> expected = {256};
        expected.insert(expected.end(), c.RowOrder.begin(), c.RowOrder.end());
        expected.push_back(257);
        EXPECT_EQ(ReadCodeStream(Encode(rows, 1, c.Height, 8, 256, true), 0).Codes, expected) << c.Height;
    }
}

TEST(LZWEncoder, IndexOutsideTheColourTableFails)
{
    // With two entries only 0 and 1 are valid. The bad index stands first in one frame and last in
    // the others, so both the opening pixel and the final one must be checked.
    const std::vector<std::vector<uint8_t>> frames = {{2, 0, 1}, {0, 1, 2}, {0, 0, 7}};
    for (const auto& frame : frames) {
        TMemoryStream stream;
        TLZWEncoder encoder;
        try {
            encoder.EncodeFrame(stream, 1, 3, 1, false, frame.data(), 2);
            ADD_FAILURE() << "no failure";
        } catch (const GIFException& error) {
            EXPECT_STREQ(error.what(), "Color not in color table");
        }
    }
}

TEST(HashTable, AFullGenerationOfEntriesIsFoundAgain)
{
    THashTable table;
    std::vector<uint32_t> keys;
    uint32_t state = 7;
    for (int code = 258; code <= 4094; ++code) {
        // Unsigned arithmetic wraps, so the sequence is the same on each run. The top 8 bits of
        // the state serve as the pixel.
        state = state * 1664525u + 1013904223u;
        // Prefix code in the upper 12 bits, pixel in the lower 8; the keys
        // are distinct because the prefix is the code itself.
        keys.push_back((static_cast<uint32_t>(code) << 8) | (state >> 24));
        table.Insert(keys.back(), code);
    }
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(table.Lookup(keys[i]), static_cast<int>(258 + i)) << i;
    // Neither key was inserted: the prefixes run from 258 to 4094, and these two have 0 and 4095.
    // With 3837 entries in the table, a search for an absent key must still come to an end.
    EXPECT_EQ(table.Lookup(0), -1);
    EXPECT_EQ(table.Lookup((4095u << 8) | 255), -1);

    table.Clear();
    // After a clear the encoder hands out the same codes anew, so a key left over from before
    // would yield a code with another meaning.
    for (uint32_t key : keys)
        ASSERT_EQ(table.Lookup(key), -1);
}

TEST(GIFWriter, BytesGoOutInBlocksOfAtMost255)
{
    std::vector<uint8_t> data(600);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    TMemoryStream stream;
    TGIFWriter writer(stream);
    writer.Write(data.data(), data.size());
    // 600 bytes are 255 + 255 + 90. The two full blocks are out, each with its length byte, and
    // the remaining 90 wait for Close.
    EXPECT_EQ(stream.Size(), 2 * 256);
    writer.Close();
    // The second call must add nothing; the size below has room for just one last block of 1 + 90
    // bytes, and for no closing zero either.
    writer.Close();

    const std::vector<uint8_t>& blocks = stream.Data();
    ASSERT_EQ(blocks.size(), 256u + 256 + 91);
    EXPECT_EQ(blocks[0], 255);
    EXPECT_EQ(blocks[256], 255);
    EXPECT_EQ(blocks[512], 90);
    std::vector<uint8_t> unpacked;
    // Each step skips a length byte and the data it counts, so a wrong length anywhere would
    // garble the unpacked bytes.
    for (size_t at = 0; at < blocks.size(); at += 1 + blocks[at])
        unpacked.insert(unpacked.end(), blocks.begin() + at + 1, blocks.begin() + at + 1 + blocks[at]);
    EXPECT_EQ(unpacked, data);
}

TEST(GIFWriter, ReadingAndSeekingAreRefused)
{
    TMemoryStream stream;
    TGIFWriter writer(stream);
    uint8_t byte = 0;
    // Each call gets its own try block, so the first refusal does not keep the second from being
    // tested.
    for (const auto& attempt : std::vector<std::function<void()>>{[&] { writer.Read(&byte, 1); },
                                                                  [&] { writer.Seek(0, soBeginning); }}) {
        try {
            attempt();
            ADD_FAILURE() << "no failure";
        } catch (const Exception& error) {
            EXPECT_STREQ(error.what(), "Invalid stream operation");
        }
    }
}

}  // namespace
