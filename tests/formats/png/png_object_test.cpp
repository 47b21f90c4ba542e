/*
 * Checks the PNG writer by the bytes it produces. A bitmap is assigned to a TPNGObject and saved
 * to memory, and the file is then split into chunks whose order, sizes and inflated contents are
 * compared with values worked out by hand. Later tests cover refused settings and input, copying,
 * drawing and failing streams. Tests share no state: each builds its own bitmaps and objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "formats/metafile/metafile.h"
#include "platform/streams.h"
#include "tests/formats/writer_test_support.h"
#include "formats/png/png_object.h"

namespace {

// By default every row is Sub-filtered and not interlaced, so the inflated bytes can be predicted
// by hand.
std::vector<uint8_t> WritePNG(const TBitmap& bitmap, TInterlaceKind interlace = ikNone,
                              TRowFilters filters = {rfSub}, uint32_t chunkSize = 65535)
{
    TPNGObject png;
    png.Assign(bitmap);
    png.InterlaceKind = interlace;
    png.RowFilters = filters;
    png.IdatChunkSize = chunkSize;
    return SaveToBytes(png);
}

std::vector<std::string> ChunkTypes(const std::vector<TPNGChunkRecord>& chunks)
{
    std::vector<std::string> types;
    for (const TPNGChunkRecord& chunk : chunks)
        types.push_back(chunk.Type);
    return types;
}

// Sizes keep file order, and an empty IDAT would appear as 0 rather than vanish.
std::vector<size_t> IDATSizes(const std::vector<TPNGChunkRecord>& chunks)
{
    std::vector<size_t> sizes;
    for (const TPNGChunkRecord& chunk : chunks)
        if (chunk.Type == "IDAT")
            sizes.push_back(chunk.Data.size());
    return sizes;
}

TEST(PNGObject, OnePixelFileIsSignatureHeaderDataAndEnd)
{
    const std::vector<uint8_t> file = WritePNG(*FilledBitmap(1, 1, 200, 100, 50));

    // 33 bytes: the 8-byte signature, then IHDR as length 13, its type, 13 data bytes and a 4-byte
    // CRC. The data holds width 1, height 1, bit depth 8 and colour type 2, followed by three
    // zeros.
    const std::vector<uint8_t> signatureAndHeader = {137, 80,   78,   71,   13,   10,   26,   10,   0,
                                                     0,   0,    0x0D, 0x49, 0x48, 0x44, 0x52, 0,    0,
                                                     0,   1,    0,    0,    0,    1,    8,    2,    0,
                                                     0,   0,    0x90, 0x77, 0x53, 0xDE};
    // 33 bytes for the start plus 12 for IEND; a shorter file would put the iterators below out of
    // range.
    ASSERT_GE(file.size(), signatureAndHeader.size() + 12);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 33), signatureAndHeader);
    const std::vector<uint8_t> end = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 12, file.end()), end);

    const auto chunks = ParsePNGChunks(file);
    EXPECT_EQ(ChunkTypes(chunks), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    for (const TPNGChunkRecord& chunk : chunks)
        EXPECT_TRUE(chunk.CrcMatches) << chunk.Type;
}

TEST(PNGObject, RowsAreSubFilteredRedGreenBlueFromTheTop)
{
    // The filtered row of the two pixels (10, 20, 30) and (15, 20, 25).
    const auto twoPixels = BitmapFromRGB(2, 1, {10, 20, 30, 15, 20, 25});
    // The leading 1 is the Sub filter type. The first pixel has no left neighbour and stays 10,
    // 20, 30; the second becomes 15-10=5, 20-20=0 and 25-30=-5, which is 0xFB modulo 256.
    EXPECT_EQ(Inflate(ConcatenatedIDAT(ParsePNGChunks(WritePNG(*twoPixels)))),
              (std::vector<uint8_t>{1, 0x0A, 0x14, 0x1E, 0x05, 0x00, 0xFB}));

    // Unfiltered, the top row comes first.
    const auto twoRows = BitmapFromRGB(1, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(Inflate(ConcatenatedIDAT(ParsePNGChunks(WritePNG(*twoRows, ikNone, {rfNone})))),
              (std::vector<uint8_t>{0, 1, 2, 3, 0, 4, 5, 6}));
}

TEST(PNGObject, ZlibStreamUsesLevelSevenHeader)
{
    const std::vector<uint8_t> stream = ConcatenatedIDAT(ParsePNGChunks(WritePNG(*NoisyBitmap(9, 7, 40))));
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(stream[0], 0x78);
    // zlib writes 0xDA for levels 7 to 9 and 0x9C for its default level 6, so this byte tells
    // level 7 from the default but not from 8 or 9.
    EXPECT_EQ(stream[1], 0xDA);
}

TEST(PNGObject, ImageDataIsSplitIntoFullChunksAndOneRest)
{
    // Noise barely compresses: 200 x 150 pixels give more than 65535 bytes.
    const auto noise = NoisyBitmap(200, 150, 255);
    const auto chunks = ParsePNGChunks(WritePNG(*noise));
    const std::vector<size_t> sizes = IDATSizes(chunks);
    // With fewer than two chunks the loop below would check nothing.
    ASSERT_GE(sizes.size(), 2u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], 65535u);
    EXPECT_GT(sizes.back(), 0u);
    EXPECT_LE(sizes.back(), 65535u);
    EXPECT_EQ(ChunkTypes(chunks).back(), "IEND");
    // Each of the 150 rows has one filter type byte before its 200 * 3 colour bytes, 90150 bytes
    // in all.
    EXPECT_EQ(Inflate(ConcatenatedIDAT(chunks)).size(), 150u * (1 + 200 * 3));
}

TEST(PNGObject, ChunkSizeThatFitsTheStreamExactlyGivesNoEmptyChunk)
{
    const auto bitmap = NoisyBitmap(20, 10, 255);
    // The raw data is only 610 bytes, so this measures the whole stream in one chunk. The cases
    // rely on the chunk size changing where the stream is cut, not how it is compressed.
    const size_t total = ConcatenatedIDAT(ParsePNGChunks(WritePNG(*bitmap))).size();
    const uint32_t size = static_cast<uint32_t>(total);
    // The last case rounds up so that two chunks always suffice: a total of 601 gives 301 and 300,
    // whereas a chunk size of 300 would leave a third chunk of one byte.
    const struct {
        uint32_t ChunkSize;
        std::vector<size_t> Expected;
    } cases[] = {
        {size, {total}},
        {size - 1, {total - 1, 1}},
        {size + 1, {total}},
        {size / 2 + 1, {total / 2 + 1, total - (total / 2 + 1)}},
    };
    for (const auto& c : cases) {
        const auto chunks = ParsePNGChunks(WritePNG(*bitmap, ikNone, {rfSub}, c.ChunkSize));
        EXPECT_EQ(IDATSizes(chunks), c.Expected) << "chunk size " << c.ChunkSize;
        EXPECT_EQ(Inflate(ConcatenatedIDAT(chunks)).size(), 10u * (1 + 20 * 3));
    }
}

TEST(PNGObject, InvalidChunkSizeIsRefused)
{
    const auto bitmap = FilledBitmap(2, 2, 1, 2, 3);
    // Zero could never use up the data, and 0x80000000 is one more than the largest chunk length
    // PNG permits, 2^31-1.
    for (uint32_t size : {0u, 0x80000000u}) {
        TMemoryStream stream;
        TPNGObject png;
        png.Assign(*bitmap);
        png.IdatChunkSize = size;
        // Only the save is expected to throw; setting the bad size above must go through quietly.
        EXPECT_THROW(png.SaveToStream(stream), EInvalidOperation) << size;
    }
}

TEST(PNGObject, PaletteAndTransparentBitmapsGetTheirChunks)
{
    const struct {
        TPixelFormat Format;
        bool Transparent;
        std::vector<std::string> Types;
        uint8_t BitDepth;
        uint8_t ColorType;
    } cases[] = {
        {pf24bit, false, {"IHDR", "IDAT", "IEND"}, 8, 2},
        {pf32bit, false, {"IHDR", "IDAT", "IEND"}, 8, 2},
        {pf15bit, false, {"IHDR", "IDAT", "IEND"}, 8, 2},
        {pf24bit, true, {"IHDR", "tRNS", "IDAT", "IEND"}, 8, 2},
        {pf8bit, false, {"IHDR", "PLTE", "IDAT", "IEND"}, 8, 3},
        {pf4bit, true, {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}, 4, 3},
        {pf1bit, false, {"IHDR", "PLTE", "IDAT", "IEND"}, 1, 3},
    };
    for (const auto& c : cases) {
        const auto bitmap = NoisyBitmap(5, 3, 0);
        bitmap->SetPixelFormat(c.Format);
        bitmap->SetTransparent(c.Transparent);
        const auto chunks = ParsePNGChunks(WritePNG(*bitmap));
        // Stops here on a mismatch, because the checks below index chunks 0 and 1.
        ASSERT_EQ(ChunkTypes(chunks), c.Types) << c.Format;
        // In IHDR, width and height take bytes 0 to 7, bit depth is byte 8 and colour type byte 9.
        EXPECT_EQ(chunks[0].Data[8], c.BitDepth) << c.Format;
        EXPECT_EQ(chunks[0].Data[9], c.ColorType) << c.Format;
        if (c.ColorType == 3) {
            // Three bytes for each of 2^BitDepth entries: 768, 48 or 6. The palette is written in
            // full even though 15 pixels cannot use 256 colours.
            EXPECT_EQ(chunks[1].Data.size(), 3u << c.BitDepth) << c.Format;
        }
    }
}

TEST(PNGObject, EmptyBitmapWritesNothing)
{
    // One zero dimension is enough to make the picture empty, and then not even the signature is
    // written.
    for (auto [width, height] : {std::pair{0, 0}, {3, 0}, {0, 3}}) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(width, height);
        EXPECT_TRUE(WritePNG(bitmap).empty()) << width << " x " << height;
    }
}

TEST(PNGObject, CopyWritesTheSameFile)
{
    const auto bitmap = NoisyBitmap(13, 11, 30);
    bitmap->SetTransparent(true);
    TPNGObject original;
    original.Assign(*bitmap);
    TPNGObject copy;
    copy.Assign(original);
    EXPECT_EQ(SaveToBytes(copy), SaveToBytes(original));
    // The size checks rule out two files that match only because both are empty.
    EXPECT_EQ(copy.Width(), 13);
    EXPECT_EQ(copy.Height(), 11);
}

TEST(PNGObject, OtherPicturesCannotBeAssigned)
{
    TPNGObject png;
    TMetafile metafile;
    try {
        png.Assign(metafile);
        FAIL() << "assigned a metafile";
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "Cannot assign a TMetafile to a TPNGObject");
    }
}

TEST(PNGObject, ReadingIsRefusedWithAMessage)
{
    // The first four bytes match the PNG signature and the rest do not.
    TMemoryStream stream({137, 80, 78, 71, 0, 0});
    TPNGObject png;
    EXPECT_THROW(png.LoadFromStream(stream), EInvalidGraphic);
}

TEST(PNGObject, DrawingPaintsTheImage)
{
    const auto source = NoisyBitmap(6, 4, 60);
    TPNGObject png;
    png.Assign(*source);
    TBitmap drawn;
    drawn.Assign(png);
    EXPECT_EQ(BitmapAsRGB(drawn), BitmapAsRGB(*source));
}

TEST(PNGObject, WriteFailureRaisesTheStreamError)
{
    const auto bitmap = NoisyBitmap(200, 150, 255);
    // As file offsets, 0 is before the signature, 20 is inside IHDR, 40 is just after IHDR ends at
    // 33, and 70000 is deep in the image data, so early and late write failures must both surface.
    for (size_t capacity : {0, 20, 40, 70000}) {
        TShortStream stream(capacity);
        TPNGObject png;
        png.Assign(*bitmap);
        EXPECT_THROW(png.SaveToStream(stream), EWriteError) << capacity;
    }
}

}  // namespace
