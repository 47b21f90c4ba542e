/*
 * Feeds small portable map files, mostly built in memory, to TPPMGraphic and checks pixels, error
 * messages, detection and progress. LoadBytes is the way in for pixel checks, and LoadFailure
 * wraps it to turn an exception into text that can be compared. Fixture files go the longer way,
 * through the format registry and LoadPicture. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/picture_loading.h"
#include "imaging/format_registry.h"
#include "platform/picture.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "readers/ppm_graphic.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"
#include "tests/readers/reader_test_support.h"

namespace {

std::unique_ptr<TPPMGraphic> LoadBytes(const std::string& bytes)
{
    TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    auto graphic = std::make_unique<TPPMGraphic>();
    graphic->LoadFromStream(stream);
    return graphic;
}

// Gives the message of the exception a load ends in. A load that succeeds gives "(loaded)", so a
// bad file that is accepted shows up as a mismatch.
std::string LoadFailure(const std::string& bytes)
{
    try {
        LoadBytes(bytes);
    } catch (const Exception& error) {
        return error.Message();
    }
    return "(loaded)";
}

TEST(PPMGraphic, ReadsWhatOtherProgramsWrite)
{
    for (const std::string& path : PortableMapFixtures()) {
        SCOPED_TRACE(path);
        // Files of 10 bytes or less are left to their extension, which leads
        // to the same reader.
        const bool detectable = ReadWholeFile(path).size() > 10;
        EXPECT_EQ(GlobalFormatList->ClassFromContent(path), detectable ? TPPMGraphic::StaticClass() : nullptr);
        const std::unique_ptr<TPicture> picture = LoadPicture(path);
        // Must stop the test on a mismatch, because the cast to TBitmap below is unchecked.
        ASSERT_EQ(picture->Graphic()->ClassType(), TPPMGraphic::StaticClass());
        EXPECT_EQ(PixelsAsRGB(static_cast<const TBitmap&>(*picture->Graphic())),
                  ReadWholeFile(ExpectedRGBFileOf(path)));
    }
}

TEST(PPMGraphic, StoresRowsInTheBitmapsOwnLayout)
{
    const auto plain = LoadBytes("P1\n# comment\n3 2\n1 0 1\n0 1 0\n");
    EXPECT_EQ(plain->PixelFormat(), pf1bit);
    // The leftmost pixel is the highest bit: 1 0 1 fills bits 7, 6 and 5, and the rest of the byte
    // stays 0.
    EXPECT_EQ(plain->ScanLine(0)[0], 0b10100000);
    EXPECT_EQ(plain->ScanLine(1)[0], 0b01000000);
    EXPECT_EQ(plain->Palette()[0], (TPaletteEntry{255, 255, 255, 0}));  // 0 is white

    const auto packed = LoadBytes("P1 4 1 0110");  // digits without separators
    EXPECT_EQ(packed->ScanLine(0)[0], 0b01100000);

    const auto pixel = LoadBytes(std::string("P6\n1 1\n255\n\x10\x20\x30", 14));
    EXPECT_EQ(pixel->PixelFormat(), pf24bit);
    // The file has red, green, blue; the row holds blue first, so 10 20 30 comes out as 30 20 10.
    EXPECT_EQ(std::vector<uint8_t>(pixel->ScanLine(0), pixel->ScanLine(0) + 3), (std::vector<uint8_t>{0x30, 0x20, 0x10}));

    // Bits beyond the tenth pixel of a P4 row go into the row unchanged.
    const auto wide = LoadBytes(std::string("P4\n10 1\n\xF0\xFF", 10));
    // Ten pixels take two bytes, of which the second holds two pixels and six spare bits. Clearing
    // the spare bits would give 0xC0 here.
    EXPECT_EQ(wide->ScanLine(0)[1], 0xFF);

    const auto gray = LoadBytes("P2\n#one\n#two\n2 1\n255\n7 300\n");
    EXPECT_EQ(gray->PixelFormat(), pf8bit);
    EXPECT_EQ(gray->ScanLine(0)[0], 7);
    EXPECT_EQ(gray->ScanLine(0)[1], 255);  // above the maximum counts as the maximum
}

TEST(PPMGraphic, HeaderMayShareTheMagicsLine)
{
    const auto graphic = LoadBytes("P2 2 1 15 15 0");
    ASSERT_EQ(graphic->Width(), 2);
    // Samples are stretched from the file's maximum to 255: with a maximum of 15, sample 15
    // becomes 255.
    EXPECT_EQ(graphic->ScanLine(0)[0], 255);
    EXPECT_EQ(graphic->ScanLine(0)[1], 0);
}

TEST(PPMGraphic, BadFilesEndInClearMessages)
{
    struct Case {
        std::string Bytes, Message;
    };
    const std::string invalid = "Cannot load image. Invalid or unexpected PBM, PGM or PPM image format.";
    const std::string readError = "Stream read error in PPM file.";
    // The size message needs a complete header: 4 x 4 asks for 16 bytes and 10 follow. Text
    // rasters that lack just their last sample pass that check and end in the read error. "Px"
    // fails earlier, when the character after the P is read as a number.
    const Case cases[] = {
        {"X5 1 1 255 aaaaaa", invalid},
        {"P7\n1 1\n255\nxxxx", invalid},
        {"Px\n1 1\n255\nxxxx", "'x' is not a valid integer value"},
        {"P5\n0 1\n255\nxxxxx", invalid},
        {"P5\n1 1\n0\nxxxxxxxx", invalid},
        {"P5\n1 1\n70000\nxxxxx", invalid},
        {"P5\n4 4\n255\n0123456789", "Cannot load image. Its size of 4 x 4 pixels does not fit the PPM file."},
        {"P6\n99999 99999\n255\n\n", "Cannot load image. Its size of 99999 x 99999 pixels does not fit the PPM file."},
        {"P5\n3 1\n", readError},
        {"P2\n3 1\n255\n1 2 ", readError},
        {"P1\n9 1\n1 1 1 1 1 1 1 1 ", readError},
        {"P2\n99999999999 1 255 1 2 3", invalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadFailure(c.Bytes), c.Message) << c.Bytes;
}

TEST(PPMGraphic, TruncatedRasterFailsAtTheFirstMissingByte)
{
    // Enough bytes for the size check, then the stream ends inside row 3.
    TTemporaryFolder folder;
    // Three rows of four one-byte samples need 12 bytes; with 10, the size check refuses the file
    // before any row is read.
    std::string bytes = "P5\n4 3\n255\n";
    bytes += std::string(10, 'a');
    EXPECT_EQ(LoadFailure(bytes), "Cannot load image. Its size of 4 x 3 pixels does not fit the PPM file.");
    // Three of four text samples get past the size check, so the load fails on reading the fourth.
    std::string plain = "P2\n2 2\n255\n1 2 3 ";
    EXPECT_EQ(LoadFailure(plain), "Stream read error in PPM file.");
}

TEST(PPMGraphic, ProbeLooksWithoutMoving)
{
    struct Case {
        std::string Bytes;
        bool Accepted;
    };
    const Case cases[] = {{"P6\n1 1\n255\nabc", true}, {"P7\n1 1\n255\nabc", false}, {"P6 1 1 2", false},
                          {"xP6\n1 1\n255\nabc", false}, {"P0\n1 1\n255\nabc", false}};
    for (const Case& c : cases) {
        TMemoryStream stream(std::vector<uint8_t>(c.Bytes.begin(), c.Bytes.end()));
        stream.SetPosition(0);
        EXPECT_EQ(TPPMGraphic::ProbeStream(stream), c.Accepted) << c.Bytes;
        // Holds for refused streams too, so whoever reads next starts at the same place.
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(PPMGraphic, ReportsProgressRowByRow)
{
    const std::string bytes = "P5\n2 4\n255\n" + std::string(8, 'x');
    // One report per row, at row * 100 / 4 percent, between a start report, the only one with
    // text, and an end report that goes back to 0.
    EXPECT_EQ(ProgressOfLoading<TPPMGraphic>(TBytes(bytes.begin(), bytes.end())),
              (std::vector<std::string>{"0/0/0/0-2/Transfering...", "1/0/1/0-2/", "1/25/1/1-2/", "1/50/1/2-2/",
                                        "1/75/1/3-2/", "2/0/0/4-2/"}));
}

}  // namespace
