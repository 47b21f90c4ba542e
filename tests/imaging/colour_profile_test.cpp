// Rows and bitmaps brought to sRGB through LittleCMS. Profiles are
// Ghostscript's (tests/data/colour/make_fixtures.sh); expected values come
// from LittleCMS's own calculator, `transicc -s -t0 -b -i<profile> -o*sRGB`
// (Lab: `-i*Lab`), rounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/color_manager.h"
#include "imaging/srgb_conversion.h"
#include "platform/bitmap.h"
#include "platform/conversion_notes.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The path starts at ZV_TEST_DATA, a string the build must define.
Bytes Profile(const std::string& name)
{
    return ReadWholeFile(std::string(ZV_TEST_DATA) + "/colour/" + name);
}

// What a row needs besides its samples. An empty Profile is used for Lab, which is converted
// without one, and the target is RGB unless a test names another.
struct TRows {
    TColorModel Source;
    uint8_t Bits;
    TConvertFlags Flags;
    Bytes Profile;
    TColorModel Target = clrRGB;
};

// TSample has to match rows.Bits, uint8_t for 8 and uint16_t for 16, since the manager gets only a
// pointer to the samples and reads them by the depth it was told.
template <typename TSample>
Bytes ConvertRow(const TRows& rows, const std::vector<TSample>& samples, uint32_t count, uint8_t mask = 0xFF)
{
    TColorManager manager;
    manager.SetSourceModel(rows.Source);
    manager.SetTargetModel(rows.Target);
    manager.SetSourceSampleBits(rows.Bits);
    manager.SetTargetSampleBits(8);
    manager.SourceFlags = rows.Flags;
    manager.SetSourceProfile(rows.Profile);
    const size_t step = rows.Target == clrRGBA || rows.Target == clrBGRA ? 4 : 3;
    // The filling of 7 makes target pixels skipped by the mask recognisable.
    Bytes target(count * step, 7);
    manager.ConvertScanline({samples.data()}, target.data(), count, mask);
    return target;
}

// One level of difference is allowed by default, as the expected values were rounded. The size
// check leaves this helper before the loop could index past the shorter row.
void ExpectNear(const Bytes& actual, const Bytes& expected, int tolerance = 1)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "at byte " << i;
}

// Exchanges the two bytes, so on a little-endian machine the value lies in memory in big-endian
// order, as cvSwapBytes expects it.
uint16_t BigEndian(uint16_t v)
{
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

TEST(ColourManagerProfiles, SamplesReachSRGBAsLittleCMSConvertsThem)
{
    const Bytes a98 = Profile("a98.icc"), cmyk = Profile("ps_cmyk.icc");
    {
        SCOPED_TRACE("Adobe RGB, 8 bits");
        const std::vector<uint8_t> rgb = {0, 0, 255, 255, 0, 0, 0, 128, 0, 200, 100, 50};
        ExpectNear(ConvertRow<uint8_t>({clrRGB, 8, {}, a98}, rgb, 4), {0, 0, 255, 255, 0, 0, 0, 129, 0, 227, 100, 42});
    }
    {
        SCOPED_TRACE("ProPhoto RGB, 16 bits big-endian");
        // The last pixel is 200, 100, 50 times 257, the same colour numbers as in the 8-bit case,
        // so the different result comes from the wider colour space.
        std::vector<uint16_t> rgb = {0, 0, 65535, 65535, 0, 0, 0, 32896, 0, 51400, 25700, 12850};
        std::transform(rgb.begin(), rgb.end(), rgb.begin(), BigEndian);
        ExpectNear(ConvertRow<uint16_t>({clrRGB, 16, {cvSwapBytes}, Profile("rommrgb.icc")}, rgb, 4),
                   {0, 0, 255, 255, 0, 0, 0, 161, 0, 255, 80, 47});
    }
    {
        SCOPED_TRACE("CMYK ink, 8 bits, written blue first");
        // The pixels are bare paper, full cyan, full black and a mix. Zero means no ink, so the
        // first comes out white.
        const std::vector<uint8_t> ink = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 51, 153, 102, 26};
        ExpectNear(ConvertRow<uint8_t>({clrCMYK, 8, {}, cmyk, clrBGR}, ink, 4),
                   {255, 255, 255, 255, 255, 0, 0, 0, 0, 188, 148, 238});
    }
}

// Lab needs no profile. Lightness as a byte spans 0..100; chroma is signed,
// or biased by 128 (by 32768 at 16 bits, 256 a unit).
TEST(ColourManagerProfiles, LabGoesThroughTheD50LabSpace)
{
    // One expectation serves all three encodings below, because they spell the same four colours.
    const Bytes expected = {255, 255, 255, 166, 92, 172, 115, 217, 69, 64, 42, 33};
    // Negative chroma is stored in two's complement: 226 is -30 and 206 is -50.
    const std::vector<uint8_t> signedChroma = {255, 0, 0, 128, 40, 226, 200, 206, 60, 50, 10, 10};
    ExpectNear(ConvertRow<uint8_t>({clrCIELab, 8, {cvLabLightnessByte}}, signedChroma, 4), expected);
    const std::vector<uint8_t> biased = {255, 128, 128, 128, 168, 98, 200, 78, 188, 50, 138, 138};
    ExpectNear(ConvertRow<uint8_t>({clrCIELab, 8, {cvLabLightnessByte, cvLabChromaBias}}, biased, 4), expected);
    // Lightness is scaled by 257, so 200 becomes 51400, whereas chroma moves 256 a unit from
    // 32768: +10 is 32768 + 2560.
    const std::vector<uint16_t> words = {65535, 32768, 32768, 32896, 32768 + 40 * 256, 32768 - 30 * 256,
                                         51400, 32768 - 50 * 256, 32768 + 60 * 256, 12850, 32768 + 2560, 32768 + 2560};
    ExpectNear(ConvertRow<uint16_t>({clrCIELab, 16, {cvLabLightnessByte, cvLabChromaBias}}, words, 4), expected);
}

TEST(ColourManagerProfiles, MaskedPixelsAndAlphaKeepTheirPlaces)
{
    // Mask 0xA0: pixels 0 and 2 of 4 take the two source pixels; the
    // others keep what the target held.
    const std::vector<uint8_t> rgba = {0, 0, 255, 10, 255, 0, 0, 20};
    // Alpha 10 and 20 travel with their pixels without going through the profile, while the
    // colours change from red-first to blue-first order.
    ExpectNear(ConvertRow<uint8_t>({clrRGBA, 8, {}, Profile("a98.icc"), clrBGRA}, rgba, 4, 0xA0),
               {255, 0, 0, 10, 7, 7, 7, 7, 0, 0, 255, 20, 7, 7, 7, 7});
}

TEST(ColourManagerProfiles, SRGBAndUnusableProfilesLeaveTheSamplesAsTheyAre)
{
    const std::vector<uint8_t> rgb = {200, 100, 50};
    const Bytes a98 = Profile("a98.icc");
    // An ICC header takes 128 bytes, so 200 bytes keep the header but lose the data that the rest
    // of the profile describes. The fixture has to be longer than that.
    const Bytes damaged(a98.begin(), a98.begin() + 200);
    const struct {
        const char* Name;
        Bytes Profile;
        const char* Warning;  // none: silent
    } cases[] = {
        {"sRGB", Profile("srgb.icc"), nullptr},
        {"cut short", damaged, "The colours are taken as sRGB: its colour profile is damaged"},
        {"for CMYK", Profile("ps_cmyk.icc"),
         "The colours are taken as sRGB: its colour profile is for CMYK pictures, not RGB ones"},
        {"not a profile", Bytes(300, 'x'), "The colours are taken as sRGB: its colour profile is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Created anew for each case and before the conversion, so that the warnings counted below
        // belong to this profile alone.
        TShownWarnings warnings;
        TNoteLog notes;
        // Compared exactly, without ExpectNear's tolerance: samples taken as sRGB must not pass
        // through any conversion that could round them.
        EXPECT_EQ(ConvertRow<uint8_t>({clrRGB, 8, {}, c.Profile}, rgb, 1), rgb);
        // A note stands for a conversion that took place, so it is absent in the cases with a
        // warning as well as in the silent one.
        EXPECT_TRUE(notes.Texts().empty());
        if (!c.Warning) {
            EXPECT_TRUE(warnings.Texts.empty());
            continue;
        }
        ASSERT_EQ(warnings.Texts.size(), 1u);
        // rfind from position 0 finds the text only at the very start, so this is a prefix test;
        // the message may go on after it.
        EXPECT_EQ(warnings.Texts[0].rfind(c.Warning, 0), 0u) << warnings.Texts[0];
    }
}

TEST(BitmapToSRGB, PixelsAndPalettesAreConvertedAndNoted)
{
    const Bytes a98 = Profile("a98.icc");
    TNoteLog notes;
    TBitmap pixels;
    pixels.SetPixelFormat(pf32bit);
    pixels.SetSize(2, 1);
    const Bytes bgra = {0, 0, 255, 10, 50, 100, 200, 255};  // red, (200, 100, 50)
    std::copy(bgra.begin(), bgra.end(), pixels.ScanLine(0));
    ConvertBitmapToSRGB(pixels, a98);
    // The alpha bytes, 10 and 255, come back unchanged, and the colours are still blue first: 50,
    // 100, 200 turn into 42, 100, 227.
    ExpectNear(Bytes(pixels.ScanLine(0), pixels.ScanLine(0) + 8), {0, 0, 255, 10, 42, 100, 227, 255});
    // Checked before the conversions below, which run while the same log is still alive.
    EXPECT_EQ(notes.Texts(), std::vector<std::string>{SProfileConverted});

    TBitmap indexed;
    indexed.SetPixelFormat(pf8bit);
    indexed.SetSize(1, 1);
    // For an indexed bitmap the colours are in the palette, so that is what has to change. The
    // entries are red first, unlike the pixels above.
    indexed.SetPalette({{0, 128, 0, 0}, {200, 100, 50, 0}});
    ConvertBitmapToSRGB(indexed, a98);
    EXPECT_NEAR(indexed.Palette()[0].Green, 129, 1);
    EXPECT_NEAR(indexed.Palette()[1].Red, 227, 1);
    EXPECT_NEAR(indexed.Palette()[1].Blue, 42, 1);

    // A gray profile on colour pixels: the gray level goes through it.
    TBitmap gray;
    gray.SetPixelFormat(pf24bit);
    gray.SetSize(1, 1);
    std::fill_n(gray.ScanLine(0), 3, 128);
    ConvertBitmapToSRGB(gray, Profile("sgray.icc"));
    // Blue and red must stay equal, so the pixel remains neutral; the level it ends up at is not
    // tested.
    EXPECT_EQ(gray.ScanLine(0)[0], gray.ScanLine(0)[2]);
}

}  // namespace
