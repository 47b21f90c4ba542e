// HEIF and AVIF pictures through libheif. Fixtures by heif-enc, and by
// write_oriented.c through libheif's encoder for rotation and mirroring
// properties; expected pixels are heif-convert's decoding, laid over white
// (or turned, for the EXIF-only photo) by ImageMagick
// (tests/data/heif/make_fixtures.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/streams.h"
#include "readers/heif_graphic.h"
#include "tests/readers/reader_test_support.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

const std::string HEIFFolder = std::string(ZV_TEST_DATA) + "/heif/";

std::unique_ptr<DOzeriduZoDezazov> LoadFixture(const std::string& file)
{
    const TBytes bytes = ReadWholeFile(HEIFFolder + file);
    if (file.ends_with(".avif"))
        return LoadWith<TAVIFGraphic>(bytes);
    return LoadWith<THEIFGraphic>(bytes);
}

struct TReferenceCase {
    const char* File;
    const char* Expected;
    int Width, Height;
};

// Within 2 levels: the reference tool converts colours and lays alpha over
// white with its own rounding. The orientation cases would be another size,
// or far off, turned wrongly or twice.
TEST(HEIFGraphic, PicturesReadAsTheReferenceDecoderShowsThem)
{
    const TReferenceCase cases[] = {
        {"photo.heic", "photo-heic.rgb", 24, 16},
        {"alpha.heic", "alpha-heic.rgb", 24, 16},
        {"photo.avif", "photo-avif.rgb", 24, 16},
        {"collection.heic", "collection-heic.rgb", 12, 8},  // the primary picture: the first of two
        {"mirrored.heic", "mirrored-heic.rgb", 24, 16},      // imir
        {"transposed.heic", "transposed-heic.rgb", 16, 24},  // irot and imir
        {"phone.heic", "phone-heic.rgb", 16, 24},            // irot, and an EXIF orientation not applied again
        {"exif-only.heic", "exif-only-heic.rgb", 16, 24},    // EXIF orientation alone
        {"grid.heic", "grid-heic.rgb", 24, 16},              // a grid of one tile, cropped
    };
    for (const TReferenceCase& c : cases) {
        SCOPED_TRACE(c.File);
        TShownWarnings warnings;
        const auto picture = LoadFixture(c.File);
        ASSERT_EQ(picture->Width(), c.Width);
        ASSERT_EQ(picture->Height(), c.Height);
        EXPECT_LE(LargestDifference(PixelsAsRGB(*picture), ReadWholeFile(HEIFFolder + c.Expected)), 2);
        EXPECT_TRUE(warnings.Texts.empty());
    }
}

// Deep samples come to 8 bits rounded, not cut: the reference decoder's
// samples (shifted to the top of 16 bits) give the expected levels exactly,
// the same library decoding the same file.
TEST(HEIFGraphic, DeepSamplesAreRoundedToEightBits)
{
    const struct {
        const char* File;
        const char* Samples;
        int Bits;
    } cases[] = {{"deep.heic", "deep-heic.rgb16", 10}, {"deep.avif", "deep-avif.rgb16", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::vector<uint8_t> pixels = PixelsAsRGB(*LoadFixture(c.File));
        const TBytes samples = ReadWholeFile(HEIFFolder + c.Samples);
        ASSERT_EQ(samples.size(), pixels.size() * 2);
        const double top = (1 << c.Bits) - 1;
        int roundedUp = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const int value = (samples[2 * i] << 8 | samples[2 * i + 1]) >> (16 - c.Bits);
            const int expected = static_cast<int>(std::lround(value * 255 / top));
            ASSERT_EQ(pixels[i], expected) << "sample " << i << " of value " << value;
            roundedUp += expected != value >> (c.Bits - 8);
        }
        EXPECT_GT(roundedUp, 50);  // the fixture holds values that cutting would get wrong
    }
}

TEST(HEIFGraphic, EachFamilyKnowsItsBrandsAndDamagedFilesFailWithAMessage)
{
    TMemoryStream heic(ReadWholeFile(HEIFFolder + "photo.heic"));
    TMemoryStream avif(ReadWholeFile(HEIFFolder + "photo.avif"));
    EXPECT_TRUE(THEIFGraphic::ProbeStream(heic));
    EXPECT_FALSE(TAVIFGraphic::ProbeStream(heic));
    EXPECT_TRUE(TAVIFGraphic::ProbeStream(avif));
    EXPECT_FALSE(THEIFGraphic::ProbeStream(avif));
    EXPECT_EQ(heic.Position(), 0);

    for (const char* file : {"photo.heic", "photo.avif"}) {
        const TBytes whole = ReadWholeFile(HEIFFolder + file);
        const bool avifFile = std::string(file).ends_with(".avif");
        const std::string start =
            std::string("Cannot load image. The ") + (avifFile ? "AVIF" : "HEIF") + " file cannot be decoded: ";
        for (const size_t keep : {size_t{20}, whole.size() / 2, whole.size() - 1}) {
            SCOPED_TRACE(std::string(file) + " cut to " + std::to_string(keep));
            const TBytes cut(whole.begin(), whole.begin() + keep);
            const std::string message =
                avifFile ? LoadFailureWith<TAVIFGraphic>(cut) : LoadFailureWith<THEIFGraphic>(cut);
            EXPECT_EQ(message.rfind(start, 0), 0u) << message;
        }
    }
    // Pictures larger than the file declares: the library would spend
    // seconds and gigabytes on such files. A grid the fuzzer made 26742 x
    // 25393 pixels in a file that declares 24 x 16, and 200 x 150 pixels
    // coded where the declared size ("ispe") is made 24 x 16.
    TBytes shrunk = ReadWholeFile(HEIFFolder + "wide.heic");
    const TBytes ispe = {'i', 's', 'p', 'e'};
    for (auto at = shrunk.begin(); (at = std::search(at, shrunk.end(), ispe.begin(), ispe.end())) != shrunk.end();) {
        at += 4 + 4;  // to the width, after the version and flags
        const TBytes size = {0, 0, 0, 24, 0, 0, 0, 16};
        at = std::copy(size.begin(), size.end(), at);
    }
    const std::string refused =
        "Cannot load image. The HEIF file cannot be decoded: it makes a picture far larger than the size it declares.";
    EXPECT_EQ(LoadFailureWith<THEIFGraphic>(ReadWholeFile(HEIFFolder + "oversized-grid.heic")), refused);
    EXPECT_EQ(LoadFailureWith<THEIFGraphic>(shrunk), refused);
    EXPECT_NE(LoadFailureWith<THEIFGraphic>(ReadWholeFile(HEIFFolder + "wide.heic")), refused);
}

}  // namespace
