// Files that give their colours by an ICC profile or by nclx code points
// come out in sRGB. PNG, TIFF, Photoshop and JPEG fixtures are made by
// tests/data/colour/make_fixtures.sh: ImageMagick's colour table converted
// into Adobe RGB, ProPhoto RGB and a CMYK profile, or its gray levels
// tagged with a linear gray profile, with LittleCMS's tificc
// conversion of the decoded samples as the reference. WebP, HEIF, AVIF and
// bitmap fixtures and their expected pixels are made by
// tests/data/colour/make_more_fixtures.sh:
// ImageMagick's colour table converted into Adobe RGB and encoded by cwebp,
// heif-enc and ImageMagick (V5 bitmaps with an "MBED" profile), with
// LittleCMS's tificc conversion of the decoded pixels as the reference;
// AVIF files labelled Display P3 or BT.2020 by heif-enc, with references
// computed from the primaries and transfer (nclx_reference.py) and
// LittleCMS's calculator transicc. Transparent ones are laid over white
// by ImageMagick after tificc.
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

int WorstDifference(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected)
{
    int worst = 0;
    for (size_t i = 0; i < actual.size(); ++i)
        worst = std::max(worst, std::abs(int(actual[i]) - int(expected[i])));
    return worst;
}

bool Noted(const TNoteLog& notes, const std::string& text)
{
    return std::ranges::find(notes.Texts(), text) != notes.Texts().end();
}

enum class TOutcome {
    Converted,  // to the reference, noted
    Kept,       // as decoded, nothing said: colours that cannot be reproduced are taken as sRGB
    Refused,    // as decoded, with a warning that the damaged profile is ignored
};

TEST(ProfileFormats, PixelsComeToSRGBOrStayAsStoredWithTheReason)
{
    const struct {
        const char* File;
        const char* Expected;
        TOutcome Outcome;
    } cases[] = {
        {"a98.png", "a98-png.rgb", TOutcome::Converted},  // the palette goes through the profile
        {"prophoto16.png", "prophoto16-png.rgb", TOutcome::Converted},  // 16-bit samples through it at 16 bits
        {"a98.tif", "a98.rgb", TOutcome::Converted},
        {"a98.psd", "a98.rgb", TOutcome::Converted},
        {"a98.jpg", "a98-jpg.rgb", TOutcome::Converted},
        {"cmyk.tif", "cmyk.rgb", TOutcome::Converted},
        {"cmyk.jpg", "cmyk-jpg.rgb", TOutcome::Converted},  // Adobe's inverted ink
        {"gray.tif", "gray.rgb", TOutcome::Converted},      // gray levels through a linear gray profile
        {"gray.png", "gray-png.rgb", TOutcome::Converted},
        {"webp-a98.webp", "webp-a98.rgb", TOutcome::Converted},
        {"heif-a98.heic", "heif-a98.rgb", TOutcome::Converted},
        {"avif-a98.avif", "avif-a98.rgb", TOutcome::Converted},
        // transparent pixels converted before they are laid over white (bitmaps below too)
        {"webp-a98-alpha.webp", "webp-a98-alpha.rgb", TOutcome::Converted},
        {"heif-a98-alpha.heic", "heif-a98-alpha.rgb", TOutcome::Converted},
        // 10-bit samples through the profile at 16 bits, as tificc takes them
        {"heif-a98-10bit.heic", "heif-a98-10bit.rgb", TOutcome::Converted},
        {"bmp-a98.bmp", "bmp-a98.rgb", TOutcome::Converted},
        {"bmp-a98-rle8.bmp", "bmp-a98.rgb", TOutcome::Converted},  // the palette goes through the profile
        {"bmp-a98-rgb565.bmp", "bmp-a98-rgb565.rgb", TOutcome::Converted},  // widened to 24 bits first
        {"bmp-a98-alpha.bmp", "bmp-a98-alpha.rgb", TOutcome::Converted},
        {"avif-p3.avif", "avif-p3.rgb", TOutcome::Converted},
        {"avif-bt2020.avif", "avif-bt2020.rgb", TOutcome::Converted},
        {"avif-pq.avif", "avif-pq.rgb", TOutcome::Kept},
        {"webp-damaged-profile.webp", "webp-a98-stored.rgb", TOutcome::Refused},
        {"heif-damaged-profile.heic", "heif-a98-stored.rgb", TOutcome::Refused},
        {"bmp-damaged-profile.bmp", "bmp-a98-stored.rgb", TOutcome::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TShownWarnings warnings;
        TNoteLog notes;
        const std::vector<uint8_t> actual = DrawnPixels(Fixture(c.File));
        const std::vector<uint8_t> expected = ReadWholeFile(Fixture(c.Expected));
        ASSERT_EQ(actual.size(), expected.size());
        EXPECT_LE(WorstDifference(actual, expected), c.Outcome == TOutcome::Converted ? 2 : 0);
        EXPECT_EQ(Noted(notes, SProfileConverted), c.Outcome == TOutcome::Converted);
        if (c.Outcome == TOutcome::Refused) {
            ASSERT_EQ(warnings.Texts.size(), 1u);
            EXPECT_NE(warnings.Texts[0].find("taken as sRGB: its colour profile is damaged"), std::string::npos)
                << warnings.Texts[0];
        } else {
            EXPECT_TRUE(warnings.Texts.empty());
        }
    }
}

}  // namespace
