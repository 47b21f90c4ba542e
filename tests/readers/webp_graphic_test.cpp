// WebP pictures through libwebp. Fixtures made by the webp package's tools
// (tests/data/webp/make_fixtures.sh); expected pixels are ImageMagick's raw
// RGB of the source pictures, or of dwebp's decoding for the lossy file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "platform/streams.h"
#include "readers/webp_graphic.h"
#include "tests/readers/reader_test_support.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

const std::string WebPFolder = std::string(ZV_TEST_DATA) + "/webp/";

TEST(WebPGraphic, StillAnimatedAndTransparentPicturesReadAsTheToolsShowThem)
{
    struct TCase {
        const char* File;
        const char* Expected;  // raw RGB; empty: every pixel red
        int Width, Height, Tolerance;
    };
    const TCase cases[] = {
        {"lossless.webp", "photo.rgb", 24, 16, 0},
        {"alpha.webp", "alpha.rgb", 24, 16, 1},  // laid over white, rounded
        {"lossy.webp", "lossy.rgb", 24, 16, 0},  // the library decodes as dwebp does
        {"animated.webp", "", 8, 8, 0},          // the first frame
        {"offset-frame.webp", "offset-frame.rgb", 12, 10, 0},  // a first frame inside a transparent canvas
        {"oriented.webp", "oriented.rgb", 16, 24, 0},  // EXIF orientation 6: turned clockwise
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const auto picture = LoadWith<TWebPGraphic>(ReadWholeFile(WebPFolder + c.File));
        ASSERT_EQ(picture->Width(), c.Width);
        ASSERT_EQ(picture->Height(), c.Height);
        std::vector<uint8_t> expected;
        if (*c.Expected) {
            expected = ReadWholeFile(WebPFolder + c.Expected);
        } else {
            for (int i = 0; i < c.Width * c.Height; ++i)
                expected.insert(expected.end(), {255, 0, 0});
        }
        EXPECT_LE(LargestDifference(PixelsAsRGB(*picture), expected), c.Tolerance);
    }
}

TEST(WebPGraphic, OnlyWebPFilesPassTheContentTestAndCutFilesFailWithAMessage)
{
    const TBytes lossless = ReadWholeFile(WebPFolder + "lossless.webp");
    TMemoryStream stream(lossless);
    EXPECT_TRUE(TWebPGraphic::ProbeStream(stream));
    EXPECT_EQ(stream.Position(), 0);
    TMemoryStream png(ReadWholeFile(WebPFolder + "photo.png"));
    EXPECT_FALSE(TWebPGraphic::ProbeStream(png));

    for (const size_t keep : {size_t{12}, size_t{30}}) {
        SCOPED_TRACE(keep);
        const std::string message = LoadFailureWith<TWebPGraphic>(TBytes(lossless.begin(), lossless.begin() + keep));
        EXPECT_EQ(message.rfind("Cannot load image. The WebP file is ", 0), 0u) << message;
    }
}

// The size a dry run shows before decoding: none where EXIF may turn it.
TEST(WebPGraphic, HeaderSizeIsTheCanvasUnlessEXIFMayTurnIt)
{
    for (const auto& [file, width, height] : {std::tuple{"lossless.webp", 24, 16}, std::tuple{"oriented.webp", 0, 0},
                                              std::tuple{"offset-frame.webp", 12, 10}}) {
        SCOPED_TRACE(file);
        TMemoryStream stream(ReadWholeFile(WebPFolder + file));
        TWebPGraphic reader;
        ASSERT_TRUE(reader.ReadHeader(stream, 0));
        EXPECT_EQ(reader.Props.PixelWidth, width);
        EXPECT_EQ(reader.Props.PixelHeight, height);
    }
}

// A file that breaks off after some rows gives those rows as the library's
// own tool decodes the whole file, and white below, with a warning.
TEST(WebPGraphic, CutFilesKeepTheRowsTheyHoldAndWarn)
{
    const TBytes whole = ReadWholeFile(WebPFolder + "tall.webp");
    const TBytes expected = ReadWholeFile(WebPFolder + "tall.rgb");
    const size_t rowBytes = 32 * 3;
    for (const size_t keep : {whole.size() / 2, whole.size() * 2 / 3}) {
        SCOPED_TRACE(keep);
        TShownWarnings warnings;
        const auto picture = LoadWith<TWebPGraphic>(TBytes(whole.begin(), whole.begin() + keep));
        const std::vector<uint8_t> pixels = PixelsAsRGB(*picture);
        ASSERT_EQ(pixels.size(), expected.size());
        size_t decodedRows = 0;
        while (decodedRows < 96 && std::equal(pixels.begin() + decodedRows * rowBytes,
                                              pixels.begin() + (decodedRows + 1) * rowBytes,
                                              expected.begin() + decodedRows * rowBytes))
            ++decodedRows;
        EXPECT_GT(decodedRows, 0u);
        EXPECT_LT(decodedRows, 96u);
        EXPECT_TRUE(std::all_of(pixels.begin() + decodedRows * rowBytes, pixels.end(), [](uint8_t v) { return v == 255; }));
        EXPECT_EQ(warnings.Texts,
                  std::vector<std::string>{"The WebP file is damaged or cut short; the rows it does not reach are white."});
    }
}

}  // namespace
