// The files the GIF image writes: header, frame, colour tables and trailer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "tests/formats/gif/gif_test_support.h"
#include "tests/formats/writer_test_support.h"
#include "formats/gif/gif_image.h"

namespace {

std::vector<uint8_t> WriteGIF(const TBitmap& bitmap)
{
    TGIFImage gif;
    gif.Assign(bitmap);
    return SaveToBytes(gif);
}

// What every file of a W x H 24-bit bitmap starts with, up to the code size.
std::vector<uint8_t> ExpectedStart(int width, int height)
{
    // GIF stores sizes in 16 bits, low byte first: 300 becomes 0x2C, 0x01 and 65535 becomes 0xFF,
    // 0xFF.
    const auto low = [](int value) { return static_cast<uint8_t>(value & 0xFF); };
    const auto high = [](int value) { return static_cast<uint8_t>(value >> 8); };
    // The screen flags 0x77 leave bit 7 clear, so no global table follows and byte 13 is already
    // the frame's 0x2C. The frame flags 0x87 announce a local table of 2^(7+1) = 256 entries.
    std::vector<uint8_t> bytes = {'G', 'I', 'F', '8', '7', 'a', low(width), high(width), low(height), high(height),
                                  0x77, 0, 0, 0x2C, 0, 0, 0, 0, low(width), high(width), low(height), high(height),
                                  0x87};
    for (int n = 0; n < 256; ++n) {
        // Entries 0 to 215 form a 6 x 6 x 6 cube in which red changes slowest: entry 43 splits
        // into 1, 1, 1 and gives 51, 51, 51, and entry 215 is white. The last 40 entries are black
        // and fill the table up to the announced 256.
        const bool cube = n < 216;
        bytes.insert(bytes.end(), {static_cast<uint8_t>(cube ? 51 * (n / 36) : 0),
                                   static_cast<uint8_t>(cube ? 51 * (n / 6 % 6) : 0),
                                   static_cast<uint8_t>(cube ? 51 * (n % 6) : 0)});
    }
    bytes.push_back(8);
    return bytes;
}

// Other exception types pass through and fail the calling test. The text returned when nothing is
// thrown equals no expected message, so a missing exception shows as a mismatch.
std::string FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const GIFException& error) {
        return error.what();
    }
    return "(no GIFException)";
}

// A comment extension, as the reader will bring them.
class TTestComment final : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    void SaveToStream(TStream& stream) override
    {
        const uint8_t bytes[] = {0x21, 0xFE, 1, 'x', 0};
        stream.WriteBuffer(bytes, sizeof bytes);
    }
    // The copy belongs to the image passed in, not to the one that owns this extension.
    std::unique_ptr<TGIFExtension> Clone(TGIFImage& image) const override
    {
        return std::make_unique<TTestComment>(image);
    }
};

TEST(GIFFile, OnePixelFilesAreWrittenByteForByte)
{
    // White is index 215. Codes 256, 215 and 257 at 9 bits each, low bits first, make 27 bits and
    // so the four bytes 00 AF 05 04. Four black pixels become 256, 0, 258, 0, 257, where 258
    // stands for the pair 0, 0; these 45 bits fill six bytes. Each list starts with the sub-block
    // length and ends with the empty block and the trailer 0x3B.
    const struct {
        const char* Name;
        uint8_t Red, Green, Blue;
        int Size;
        std::vector<uint8_t> Data;  // after the code size byte
    } cases[] = {
        {"1 x 1 white", 255, 255, 255, 1, {0x04, 0x00, 0xAF, 0x05, 0x04, 0x00, 0x3B}},
        {"2 x 2 black, index 0", 0, 0, 0, 2, {0x06, 0x00, 0x01, 0x08, 0x04, 0x10, 0x10, 0x00, 0x3B}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> expected = ExpectedStart(c.Size, c.Size);
        expected.insert(expected.end(), c.Data.begin(), c.Data.end());
        EXPECT_EQ(WriteGIF(*FilledBitmap(c.Size, c.Size, c.Red, c.Green, c.Blue)), expected) << c.Name;
    }
}

TEST(GIFFile, EveryTrueColourFileStartsTheSameWay)
{
    const struct {
        int Width, Height;
    } sizes[] = {{1, 1}, {3, 2}, {300, 7}, {2, 257}, {65535, 1}};
    for (const auto& size : sizes) {
        const std::vector<uint8_t> file = WriteGIF(*NoisyBitmap(size.Width, size.Height, 60));
        const std::vector<uint8_t> expected = ExpectedStart(size.Width, size.Height);
        // The range taken below needs expected.size() bytes, so a shorter file has to stop the
        // test here.
        ASSERT_GT(file.size(), expected.size());
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + expected.size()), expected)
            << size.Width << " x " << size.Height;
        EXPECT_EQ(file.back(), 0x3B);
        // The trailer must directly follow the block terminator, which shows that nothing comes
        // after the single frame.
        EXPECT_EQ(ReadCodeStream(file, SingleFrameDataOffset).End, file.size() - 1);
    }
}

TEST(GIFFile, EmptyBitmapGivesAHeaderAndTrailerOnly)
{
    TBitmap empty;
    const std::vector<uint8_t> expected = {'G', 'I', 'F', '8', '7', 'a', 0, 0, 0, 0, 0x77, 0, 0, 0x3B};
    EXPECT_EQ(WriteGIF(empty), expected);
}

TEST(GIFFile, ImageWithoutFramesWritesNothing)
{
    // Nothing was assigned, not even an empty bitmap, which would have given a 14-byte file. The
    // size check shows that the failure comes before the first byte is written.
    TGIFImage gif;
    TMemoryStream stream;
    EXPECT_EQ(FailureOf([&] { gif.SaveToStream(stream); }), "Unsupported GIF version");
    EXPECT_EQ(stream.Size(), 0);
}

TEST(GIFFile, PalettesOfIndexedBitmapsAreKept)
{
    // Black and white: a 2-entry table, code size 2, all flags' size fields 0.
    const auto bitmap = BitmapFromRGB(3, 1, {0, 0, 0, 255, 255, 255, 0, 0, 0});
    bitmap->SetPixelFormat(pf1bit);
    const std::vector<uint8_t> file = WriteGIF(*bitmap);
    const std::vector<uint8_t> start = {'G', 'I', 'F', '8', '7', 'a', 3, 0, 1, 0, 0x00, 0, 0, 0x2C, 0, 0, 0, 0, 3, 0,
                                        1,   0,   0x80, 0, 0, 0, 255, 255, 255};
    // The table has only 2 entries, so the code size byte lies at 13 + 10 + 6 = 29 and
    // SingleFrameDataOffset does not apply.
    ASSERT_GT(file.size(), start.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + start.size()), start);
    // Codes 4, 0, 1, 0, 5: nothing repeats yet.
    EXPECT_EQ(ReadCodeStream(file, start.size()).Codes, (std::vector<int>{4, 0, 1, 0, 5}));
}

TEST(GIFFile, ExtensionsAndSortedTablesNeedVersion89a)
{
    const auto bitmap = FilledBitmap(1, 1, 255, 255, 255);
    {
        TGIFImage gif;
        gif.Assign(*bitmap);
        gif.Images()[0]->Extensions.push_back(std::make_unique<TTestComment>(gif));
        const std::vector<uint8_t> file = SaveToBytes(gif);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
        // Without a global table the blocks start at byte 13, and the extension has to come before
        // the 0x2C of the frame it belongs to.
        const std::vector<uint8_t> commentThenFrame = {0x21, 0xFE, 1, 'x', 0, 0x2C};
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 13, file.begin() + 19), commentThenFrame);
    }
    {
        TGIFImage gif;
        gif.Assign(*bitmap);
        gif.Images()[0]->LocalMap.SetUsageSorted(true);
        const std::vector<uint8_t> file = SaveToBytes(gif);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
        // Byte 22 is the last one of the image descriptor, 13 + 9. It says local table, sorted,
        // 256 entries.
        EXPECT_EQ(file[22], 0x80 | 0x20 | 7);
    }
}

TEST(GIFFile, PicturesBeyondSixteenBitsAreRefusedNotCropped)
{
    for (const auto& [width, height] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
        TGIFImage gif;
        // A small frame is assigned first, so that the checks below can tell a cleared image from
        // one that still holds its old contents.
        gif.Assign(*FilledBitmap(2, 2, 0, 0, 0));
        EXPECT_EQ(FailureOf([&] { gif.Assign(*FilledBitmap(width, height, 9, 9, 9)); }),
                  "GIF images cannot be larger than 65535 x 65535 pixels");
        EXPECT_TRUE(gif.Images().empty());
        EXPECT_EQ(gif.Width(), 0);
        EXPECT_EQ(gif.Height(), 0);
    }
}

TEST(GIFFile, SettingsThisVersionLacksFailClearly)
{
    const auto bitmap = FilledBitmap(2, 2, 1, 2, 3);
    // Reduction and diffusion are refused on assigning, the encoding only on saving. That is why
    // runLength.Assign stands outside FailureOf and has to succeed.
    TGIFImage octree;
    octree.PaletteReduction = prOctree;
    EXPECT_EQ(FailureOf([&] { octree.Assign(*bitmap); }), "This palette reduction is not available in this version");
    TGIFImage dithered;
    dithered.ErrorDiffusion = edStucki;
    EXPECT_EQ(FailureOf([&] { dithered.Assign(*bitmap); }), "This error diffusion is not available in this version");
    TGIFImage runLength;
    runLength.FrameEncoding = feRunLength;
    runLength.Assign(*bitmap);
    TMemoryStream stream;
    EXPECT_EQ(FailureOf([&] { runLength.SaveToStream(stream); }),
              "This frame encoding is not available in this version");
}

TEST(GIFFile, FramesLargerThanTheScreenGrowItWithWarnings)
{
    TGIFImage gif;
    std::vector<std::string> warnings;
    gif.OnWarning = [&](TGIFImage&, const std::string& message) { warnings.push_back(message); };
    const auto addFrame = [&gif](int width, int height) {
        gif.Images().push_back(std::make_unique<TGIFSubImage>(gif));
        gif.Images().back()->Assign(*FilledBitmap(width, height, 0, 0, 0));
    };
    addFrame(2, 2);
    EXPECT_TRUE(warnings.empty());
    addFrame(3, 1);
    // The second frame widens the screen from 2 to 3 while its height of 1 fits. The third raises
    // the height from 2 to 4 and leaves the width alone.
    EXPECT_EQ(warnings, (std::vector<std::string>{"Image width too small for contained frames",
                                                  "Image exceeds Logical Screen size"}));
    warnings.clear();
    addFrame(1, 4);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Image height too small for contained frames",
                                                  "Image exceeds Logical Screen size"}));
    EXPECT_EQ(gif.Width(), 3);
    EXPECT_EQ(gif.Height(), 4);
}

TEST(GIFFile, PictureContainerCopiesWriteTheSameFile)
{
    TGIFImage gif;
    gif.Assign(*NoisyBitmap(13, 9, 90));
    // With an extension in place, equal files require the copy to carry extensions as well as
    // pixels.
    gif.Images()[0]->Extensions.push_back(std::make_unique<TTestComment>(gif));
    TPicture picture;
    picture.SetGraphic(&gif);
    ASSERT_EQ(picture.Graphic()->ClassType(), TGIFImage::StaticClass());
    EXPECT_EQ(SaveToBytes(*picture.Graphic()), SaveToBytes(gif));
}

TEST(GIFFile, ShortStreamsEndInAWriteError)
{
    const auto bitmap = NoisyBitmap(40, 30, 200);
    const size_t whole = WriteGIF(*bitmap).size();
    // The capacities follow the file's layout: nothing fits, the last header byte is missing, the
    // header alone fits, the last colour table byte is missing, the code size byte at 791 just
    // fits, the code data breaks off, and only the trailer is missing.
    for (size_t capacity : {size_t{0}, size_t{12}, size_t{13}, size_t{790}, size_t{792}, size_t{1000}, whole - 1}) {
        TGIFImage gif;
        gif.Assign(*bitmap);
        TShortStream stream(capacity);
        EXPECT_THROW(gif.SaveToStream(stream), EWriteError) << capacity;
    }
}

TEST(GIFFile, AFileCutInsideItsHeaderEndsInAMessage)
{
    TMemoryStream stream(std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'});
    TGIFImage gif;
    try {
        gif.LoadFromStream(stream);
        ADD_FAILURE() << "no failure";
    } catch (const EInvalidGraphic& error) {
        EXPECT_STREQ(error.what(), "Premature end of data");
    }
    // A failed load leaves the stream where it started.
    EXPECT_EQ(stream.Position(), 0);
}

}  // namespace
