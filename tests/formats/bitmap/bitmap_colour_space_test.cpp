// Colour spaces of V5 bitmaps that the fixtures do not show: profiles linked
// by a path, and profile places that the file does not hold. Each case is
// made from tests/data/colour/bmp-a98.bmp (ImageMagick's V5 bitmap with an
// embedded Adobe RGB profile, see make_more_fixtures.sh) by rewriting its
// colour space fields; its pixels converted by tificc are bmp-a98.rgb,
// stored ones bmp-a98-stored.rgb.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/bitmap/bitmap_file.h"
#include "platform/bitmap.h"
#include "platform/conversion_notes.h"
#include "platform/streams.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

std::string Fixture(const std::string& name)
{
    return std::string(ZV_TEST_DATA) + "/colour/" + name;
}

// Fields of the V5 header, by their place in the file.
constexpr size_t ColourSpaceType = 14 + 56;
constexpr size_t ProfileOffset = 14 + 112;
constexpr size_t ProfileSize = 14 + 116;
constexpr uint32_t Linked = 0x4C494E4B, Embedded = 0x4D424544, SRGB = 0x73524742, WindowsSpace = 0x57696E20;

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

std::vector<uint8_t> EmbeddedFile()
{
    return ReadWholeFile(Fixture("bmp-a98.bmp"));
}

// The file with its profile replaced by the path of a linked one.
std::vector<uint8_t> LinkingTo(const std::string& path)
{
    std::vector<uint8_t> bytes = EmbeddedFile();
    bytes.resize(14 + Get32(bytes, ProfileOffset));
    bytes.insert(bytes.end(), path.begin(), path.end());
    bytes.push_back(0);
    Put32(bytes, ColourSpaceType, Linked);
    Put32(bytes, ProfileSize, static_cast<uint32_t>(path.size() + 1));
    return bytes;
}

std::vector<uint8_t> WithField(size_t at, uint32_t value)
{
    std::vector<uint8_t> bytes = EmbeddedFile();
    Put32(bytes, at, value);
    return bytes;
}

struct TRead {
    std::vector<uint8_t> Pixels;
    std::vector<std::string> Warnings;
    bool Converted;
};

TRead Read(std::vector<uint8_t> bytes)
{
    TShownWarnings warnings;
    TNoteLog notes;
    TMemoryStream stream(std::move(bytes));
    TBitmap bitmap;
    ReadBitmapFile(stream, bitmap);
    const bool converted = std::ranges::find(notes.Texts(), SProfileConverted) != notes.Texts().end();
    return {PixelsAsRGB(bitmap), warnings.Texts, converted};
}

void ExpectNear(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], tolerance) << "at byte " << i;
}

TEST(BitmapColourSpace, LinkedProfileThatIsARegularFileIsApplied)
{
    const TRead read = Read(LinkingTo(std::filesystem::absolute(Fixture("a98.icc")).string()));
    ExpectNear(read.Pixels, ReadWholeFile(Fixture("bmp-a98.rgb")), 2);
    EXPECT_TRUE(read.Converted);
    EXPECT_TRUE(read.Warnings.empty());
}

// Devices and pipes are never read (a pipe would wait for a writer), nor
// folders, nor files larger than a profile would be.
TEST(BitmapColourSpace, LinkedProfileThatIsNoSmallRegularFileIsTakenAsSRGBWithAWarning)
{
    TTemporaryFolder folder;
    ASSERT_EQ(mkfifo(folder.File("pipe").c_str(), 0600), 0);
    WriteWholeFile(folder.File("large.icc"), {});
    std::filesystem::resize_file(folder.File("large.icc"), (4 << 20) + 1);
    for (const std::string& path : {folder.File("missing.icc"), folder.File("pipe"), std::string("/dev/zero"),
                                    folder.Path(), folder.File("large.icc"), std::string("C:\\Windows\\a98.icc")}) {
        SCOPED_TRACE(path);
        const TRead read = Read(LinkingTo(path));
        EXPECT_EQ(read.Pixels, ReadWholeFile(Fixture("bmp-a98-stored.rgb")));
        EXPECT_FALSE(read.Converted);
        ASSERT_EQ(read.Warnings.size(), 1u);
        EXPECT_NE(read.Warnings[0].find("taken as sRGB: the colour profile it links to, \"" + path +
                                        "\", cannot be found"),
                  std::string::npos)
            << read.Warnings[0];
    }
}

TEST(BitmapColourSpace, ProfileBeyondTheFileIsTakenAsSRGBWithAWarning)
{
    const uint32_t fileBytes = static_cast<uint32_t>(EmbeddedFile().size());
    for (const auto& bytes : {WithField(ProfileOffset, fileBytes), WithField(ProfileSize, fileBytes),
                              WithField(ProfileOffset, 0xFFFFFFFF), WithField(ProfileSize, 0xFFFFFFFF)}) {
        const TRead read = Read(bytes);
        EXPECT_EQ(read.Pixels, ReadWholeFile(Fixture("bmp-a98-stored.rgb")));
        ASSERT_EQ(read.Warnings.size(), 1u);
        EXPECT_NE(read.Warnings[0].find("its colour profile lies beyond the end of the file"), std::string::npos);
    }
}

// The profile fields count only for embedded and linked profiles.
TEST(BitmapColourSpace, SRGBColourSpacesLeaveThePixelsAsStored)
{
    for (const uint32_t type : {SRGB, WindowsSpace, 0u}) {
        const TRead read = Read(WithField(ColourSpaceType, type));
        EXPECT_EQ(read.Pixels, ReadWholeFile(Fixture("bmp-a98-stored.rgb")));
        EXPECT_FALSE(read.Converted);
        EXPECT_TRUE(read.Warnings.empty());
    }
    EXPECT_TRUE(Read(WithField(ColourSpaceType, Embedded)).Converted);
}

}  // namespace
