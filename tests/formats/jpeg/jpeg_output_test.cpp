/*
 * Saves bitmaps as JPEG through TJPEGImage and checks the result at several levels. The structure
 * test cuts the file into marker segments and compares their payloads with the expected frame,
 * tables and scan. Other tests decode the file again, with TJPEGImage or the djpeg tool, and allow
 * a limited colour error because the format is lossy. The rest cover empty bitmaps, an oversized
 * frame and a stream that cannot take the whole file. WriteJPEG supplies the bytes except in the
 * stream failure test, which saves by itself into the failing stream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "tests/test_files.h"
#include "tests/formats/writer_test_support.h"
#include "codecs/jpeg_errors.h"
#include "formats/jpeg/jpeg_image.h"

namespace {

using TBytes = std::vector<uint8_t>;

TBytes WriteJPEG(const TBitmap& bitmap)
{
    TJPEGImage jpeg;
    jpeg.Assign(bitmap);
    return SaveToBytes(jpeg);
}

struct TSegment {
    uint8_t Marker;
    TBytes Payload;  // without the length field
};

// The marker segments from the start of the file up to the first scan header.
std::vector<TSegment> HeaderSegments(const TBytes& file)
{
    std::vector<TSegment> segments;
    // Steps over the start-of-image marker, which has no length field.
    size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        const uint8_t marker = file[at + 1];
        // The length is stored high byte first and counts its own two bytes but not the marker.
        // For 00 10 it is 16, so the payload is 14 bytes and the next marker lies 18 bytes on.
        const size_t length = (file[at + 2] << 8) | file[at + 3];
        // A length below 2 would put the payload's end before its start. On a bad length the
        // segments gathered so far are returned.
        if (length < 2 || at + 2 + length > file.size())
            break;
        segments.push_back({marker, TBytes(file.begin() + at + 4, file.begin() + at + 2 + length)});
        // Compressed data without length fields follows the scan header, so the walk has to end
        // here. The scan segment itself is already stored.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return segments;
}

std::vector<TBytes> PayloadsOf(const std::vector<TSegment>& segments, uint8_t marker)
{
    std::vector<TBytes> payloads;
    for (const TSegment& segment : segments)
        if (segment.Marker == marker)
            payloads.push_back(segment.Payload);
    return payloads;
}

// The example tables of the JPEG standard, Annex K, in row order.
constexpr uint8_t LuminanceTable[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40, 57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr uint8_t ChrominanceTable[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};
// Row-order position of each coefficient in the zig-zag order of the file.
constexpr uint8_t ZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// A table at quality 90, in the order the file holds it.
TBytes QualityNinetyTable(const uint8_t* table)
{
    // libjpeg turns quality 90 into a scale of 200 - 2 x 90 = 20 percent. An entry of 16 becomes
    // (320 + 50) / 100 = 3 and 99 becomes 20; the lower clamp keeps a divisor from being zero.
    TBytes scaled;
    for (uint8_t position : ZigZag)
        scaled.push_back(static_cast<uint8_t>(std::clamp((table[position] * 20 + 50) / 100, 1, 255)));
    return scaled;
}

TEST(JPEGOutput, SixteenPixelSquareHasTheBaselineJFIFStructure)
{
    const TBytes file = WriteJPEG(*NoisyBitmap(16, 16, 30));
    // Guards the iterator arithmetic on both ends of the file below.
    ASSERT_GT(file.size(), 4u);
    EXPECT_EQ(TBytes(file.begin(), file.begin() + 2), (TBytes{0xFF, 0xD8}));
    EXPECT_EQ(TBytes(file.end() - 2, file.end()), (TBytes{0xFF, 0xD9}));

    const std::vector<TSegment> segments = HeaderSegments(file);
    ASSERT_FALSE(segments.empty());
    // JFIF 1.01, no units, densities 1 x 1, no thumbnail.
    EXPECT_EQ(segments[0].Marker, 0xE0);
    EXPECT_EQ(segments[0].Payload, (TBytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
    EXPECT_TRUE(PayloadsOf(segments, 0xEE).empty()) << "an Adobe marker";
    EXPECT_TRUE(PayloadsOf(segments, 0xDD).empty()) << "a restart interval";

    // Baseline frame: 8 bits, 16 x 16, Y 2 x 2 with table 0, Cb and Cr 1 x 1 with table 1.
    const auto frames = PayloadsOf(segments, 0xC0);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (TBytes{8, 0, 16, 0, 16, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));

    // One segment may hold several tables, each an identifier byte and 64 entries, hence the steps
    // of 65. Collecting by identifier accepts both tables in one segment or one segment for each.
    std::map<int, TBytes> tables;
    for (const TBytes& payload : PayloadsOf(segments, 0xDB))
        for (size_t at = 0; at + 65 <= payload.size(); at += 65)
            tables[payload[at]] = TBytes(payload.begin() + at + 1, payload.begin() + at + 65);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], QualityNinetyTable(LuminanceTable));
    EXPECT_EQ(tables[1], QualityNinetyTable(ChrominanceTable));

    // The standard Huffman tables, by their code counts per length.
    std::map<int, TBytes> codeCounts;
    // After the identifier and 16 counts come as many values as the counts add up to. Table 0x00
    // has 1 + 5 + 6 x 1 = 12 values, so the next table starts 17 + 12 = 29 bytes on.
    for (const TBytes& payload : PayloadsOf(segments, 0xC4))
        for (size_t at = 0; at + 17 <= payload.size();) {
            const TBytes counts(payload.begin() + at + 1, payload.begin() + at + 17);
            codeCounts[payload[at]] = counts;
            size_t values = 0;
            for (uint8_t count : counts)
                values += count;
            at += 17 + values;
        }
    // The key's high digit is the class (0 for DC, 1 for AC), its low digit the table number. A
    // table absent from the file reads as an empty vector and fails the comparison.
    EXPECT_EQ(codeCounts[0x00], (TBytes{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(codeCounts[0x01], (TBytes{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(codeCounts[0x10], (TBytes{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D}));
    EXPECT_EQ(codeCounts[0x11], (TBytes{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}));

    // One interleaved scan of all three components.
    const auto scans = PayloadsOf(segments, 0xDA);
    ASSERT_EQ(scans.size(), 1u);
    // Each component number is followed by its DC and AC table choice. The closing 0, 63, 0 is the
    // full coefficient range of a baseline scan.
    EXPECT_EQ(scans[0], (TBytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
}

TEST(JPEGOutput, RedStaysRed)
{
    TMemoryStream stream(WriteJPEG(*FilledBitmap(16, 16, 255, 0, 0)));
    TJPEGImage decoded;
    decoded.LoadFromStream(stream);
    TBitmap bitmap;
    bitmap.Assign(decoded);
    const TBytes rgb = BitmapAsRGB(bitmap);
    ASSERT_EQ(rgb.size(), 16u * 16 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        EXPECT_GE(rgb[i], 245) << "pixel " << i / 3;
        EXPECT_LE(rgb[i + 1], 10) << "pixel " << i / 3;
        EXPECT_LE(rgb[i + 2], 10) << "pixel " << i / 3;
    }
}

TEST(JPEGOutput, DjpegDecodesWithinQualityNinetyError)
{
    if (!ToolAvailable("djpeg"))
        GTEST_SKIP() << "djpeg is not installed";
    TTemporaryFolder folder;
    // With chroma at half resolution a coding unit covers 16 x 16 pixels, so 17 x 9 takes two
    // units that are mostly padding. Each size has its own limits for the worst and the mean
    // error.
    const struct {
        int Width, Height, Noise;
        int MaxError;
        double MeanError;
    } cases[] = {
        {64, 48, 6, 24, 2.5},
        {17, 9, 6, 32, 4},  // steep gradients in sizes that fill no whole block
        {1, 1, 0, 4, 4},
    };
    for (const auto& c : cases) {
        const auto source = NoisyBitmap(c.Width, c.Height, c.Noise);
        const std::string path = folder.File("image.jpg");
        WriteWholeFile(path, WriteJPEG(*source));
        const TToolResult decoded = RunTool("djpeg -pnm " + Quoted(path));
        ASSERT_EQ(decoded.Status, 0);
        const TPortableMap map = ParsePortableMap(decoded.Output);
        // The sizes have to agree before the pixels can be compared one to one.
        ASSERT_EQ(map.Width, c.Width);
        ASSERT_EQ(map.Height, c.Height);
        ASSERT_EQ(map.Channels, 3);
        const TBytes expected = BitmapAsRGB(*source);
        EXPECT_LE(MaxDifference(map.Pixels, expected), c.MaxError) << c.Width << " x " << c.Height;
        EXPECT_LE(MeanDifference(map.Pixels, expected), c.MeanError) << c.Width << " x " << c.Height;
    }
}

TEST(JPEGOutput, EmptyBitmapGivesNoBytes)
{
    TBitmap empty;
    empty.SetPixelFormat(pf24bit);
    // Saving must succeed with zero bytes rather than throw, both for a bitmap never given a size
    // and for one with a width but no rows.
    EXPECT_TRUE(WriteJPEG(empty).empty());
    empty.SetSize(5, 0);
    EXPECT_TRUE(WriteJPEG(empty).empty());
}

TEST(JPEGOutput, CodecErrorCarriesItsMessageNumber)
{
    // Wider than a JPEG frame can be.
    const auto tooWide = FilledBitmap(65501, 1, 1, 2, 3);
    try {
        WriteJPEG(*tooWide);
        FAIL() << "wrote a frame wider than 65500 pixels";
    } catch (const EJPEG& error) {
        // The expected number comes from libjpeg's own header, so the test follows the library's
        // numbering.
        EXPECT_EQ(error.Message(), "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG));
    }
}

TEST(JPEGOutput, WriteFailureRaisesTheStreamError)
{
    const auto bitmap = NoisyBitmap(64, 64, 40);
    // The headers and tables alone take more than 100 bytes, so both capacities are too small: one
    // for the first byte, the other for the middle of the headers.
    for (size_t capacity : {0, 100}) {
        TShortStream stream(capacity);
        TJPEGImage jpeg;
        jpeg.Assign(*bitmap);
        EXPECT_THROW(jpeg.SaveToStream(stream), EWriteError) << capacity;
    }
}

TEST(JPEGOutput, PalettedBitmapIsWrittenInItsColours)
{
    const auto bitmap = FilledBitmap(16, 16, 0, 0, 255);
    bitmap->SetPixelFormat(pf4bit);
    TMemoryStream stream(WriteJPEG(*bitmap));
    TJPEGImage decoded;
    decoded.LoadFromStream(stream);
    TBitmap drawn;
    drawn.Assign(decoded);
    // The reference is a fresh bitmap that never had a palette, so palette indexes written as if
    // they were colours would fail here.
    EXPECT_LE(MaxDifference(BitmapAsRGB(drawn), BitmapAsRGB(*FilledBitmap(16, 16, 0, 0, 255))), 10);
}

}  // namespace
