// Pictures whose files carry a colour profile come out in sRGB. The
// fixtures are ImageMagick's colour table converted into Adobe RGB,
// ProPhoto RGB and a CMYK profile; the expected pixels are LittleCMS's own
// conversion back (tificc), made by
// tests/data/colour/make_fixtures.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/picture_loading.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/conversion_notes.h"
#include "platform/picture.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

std::string Fixture(const std::string& name)
{
    return std::string(ZV_TEST_DATA) + "/colour/" + name;
}

std::vector<uint8_t> DrawnPixels(const std::string& file)
{
    const std::unique_ptr<TPicture> picture = LoadPicture(file);
    TBitmap drawn;
    drawn.SetPixelFormat(pf24bit);
    drawn.SetSize(picture->Width(), picture->Height());
    drawn.Canvas().Draw(0, 0, *picture->Graphic());
    return PixelsAsRGB(drawn);
}

TEST(EmbeddedProfiles, EveryFormatConvertsItsPixelsToSRGB)
{
    const struct {
        const char* File;
        const char* Expected;
        int Tolerance;  // JPEG decoders may differ by a level before the profile
    } cases[] = {
        {"a98.png", "a98-png.rgb", 2},
        {"a98.tif", "a98.rgb", 2},
        {"a98.psd", "a98.rgb", 2},
        {"a98.jpg", "a98-jpg.rgb", 2},
        {"prophoto16.png", "prophoto16-png.rgb", 2},
        {"cmyk.tif", "cmyk.rgb", 2},
        {"cmyk.jpg", "cmyk-jpg.rgb", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TShownWarnings warnings;
        TNoteLog notes;
        const std::vector<uint8_t> actual = DrawnPixels(Fixture(c.File));
        const std::vector<uint8_t> expected = ReadWholeFile(Fixture(c.Expected));
        ASSERT_EQ(actual.size(), expected.size());
        int worst = 0;
        for (size_t i = 0; i < actual.size(); ++i)
            worst = std::max(worst, std::abs(int(actual[i]) - int(expected[i])));
        EXPECT_LE(worst, c.Tolerance);
        EXPECT_TRUE(warnings.Texts.empty());
        EXPECT_NE(std::find(notes.Texts().begin(), notes.Texts().end(), SProfileConverted), notes.Texts().end());
    }
}

}  // namespace
