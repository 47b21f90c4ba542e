// HEIF and AVIF pictures through libheif. Fixtures by heif-enc; expected
// pixels are heif-convert's decoding, laid over white by ImageMagick
// (tests/data/heif/make_fixtures.sh).
#include <gtest/gtest.h>

#include <string>

#include "platform/streams.h"
#include "readers/heif_graphic.h"
#include "tests/readers/reader_test_support.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

const std::string HEIFFolder = std::string(ZV_TEST_DATA) + "/heif/";

template <class TReader>
void ExpectLikeTheReferenceDecoder(const char* file, const char* expected, int tolerance)
{
    SCOPED_TRACE(file);
    const auto picture = LoadWith<TReader>(ReadWholeFile(HEIFFolder + file));
    ASSERT_EQ(picture->Width(), 24);
    ASSERT_EQ(picture->Height(), 16);
    EXPECT_LE(LargestDifference(PixelsAsRGB(*picture), ReadWholeFile(HEIFFolder + expected)), tolerance);
}

// Within 2 levels: the reference tool converts colours and lays alpha over
// white with its own rounding.
TEST(HEIFGraphic, PicturesReadAsTheReferenceDecoderShowsThem)
{
    ExpectLikeTheReferenceDecoder<THEIFGraphic>("photo.heic", "photo-heic.rgb", 2);
    ExpectLikeTheReferenceDecoder<THEIFGraphic>("alpha.heic", "alpha-heic.rgb", 2);
    ExpectLikeTheReferenceDecoder<TAVIFGraphic>("photo.avif", "photo-avif.rgb", 2);
}

TEST(HEIFGraphic, EachFamilyKnowsItsBrandsAndCutFilesFailWithAMessage)
{
    TMemoryStream heic(ReadWholeFile(HEIFFolder + "photo.heic"));
    TMemoryStream avif(ReadWholeFile(HEIFFolder + "photo.avif"));
    EXPECT_TRUE(THEIFGraphic::ProbeStream(heic));
    EXPECT_FALSE(TAVIFGraphic::ProbeStream(heic));
    EXPECT_TRUE(TAVIFGraphic::ProbeStream(avif));
    EXPECT_FALSE(THEIFGraphic::ProbeStream(avif));
    EXPECT_EQ(heic.Position(), 0);

    const TBytes whole = ReadWholeFile(HEIFFolder + "photo.heic");
    for (const size_t keep : {size_t{20}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(keep);
        const std::string message = LoadFailureWith<THEIFGraphic>(TBytes(whole.begin(), whole.begin() + keep));
        EXPECT_EQ(message.rfind("Cannot load image. The HEIF file cannot be decoded: ", 0), 0u) << message;
    }
}

}  // namespace
