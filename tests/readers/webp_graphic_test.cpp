// WebP pictures through libwebp. Fixtures made by the webp package's tools
// (tests/data/webp/make_fixtures.sh); expected pixels are ImageMagick's raw
// RGB of the source pictures, or of dwebp's decoding for the lossy file.
#include <gtest/gtest.h>

#include <string>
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

    for (const size_t keep : {size_t{12}, size_t{30}, lossless.size() / 2, lossless.size() - 1}) {
        SCOPED_TRACE(keep);
        const std::string message = LoadFailureWith<TWebPGraphic>(TBytes(lossless.begin(), lossless.begin() + keep));
        EXPECT_EQ(message.rfind("Cannot load image. The WebP file is ", 0), 0u) << message;
    }
}

}  // namespace
