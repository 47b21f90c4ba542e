/*
 * Checks what a TColorManager decides from its settings: the row routine for a pair of colour
 * models and depths, the pixel format, the palettes, and the gamma and YCbCr tables. The tests set
 * up a manager through its setters and read the results back, with FailureOf turning a conversion
 * error into text that can be compared. Converted pixels are not looked at here; ConvertScanline
 * is called just for the error it does or does not raise. Tables that depend on the models are
 * read after RowRoutine, which selects for the current settings.
 */
#include <gtest/gtest.h>

#include "imaging/color_manager.h"

namespace {

// Gives the message of an EColorConversionError, or an empty string when the action finishes.
// Other exception types are not caught, so they fail the test instead of passing as a message.
std::string FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EColorConversionError& error) {
        return error.Message();
    }
    return "";
}

// NoMethod is expected where a pair of models or depths has no routine, IndexedMix where the pair
// is refused before a routine is looked for by depth.
constexpr const char* NoMethod = "Color conversion failed. Could not find a proper method.";
constexpr const char* IndexedMix = "Conversion between indexed and non-indexed pixel formats is not supported.";

// The tables below fill this by position: both models first, then both depths.
struct TConfiguration {
    TColorModel Source, Target;
    uint8_t SourceBits, TargetBits;
};

TColorManager Configured(const TConfiguration& c)
{
    TColorManager manager;
    manager.SetSourceModel(c.Source);
    manager.SetTargetModel(c.Target);
    manager.SetSourceSampleBits(c.SourceBits);
    manager.SetTargetSampleBits(c.TargetBits);
    return manager;
}

TEST(ColorManagerSelection, ChoosesTheRoutineByModelsAndDepths)
{
    struct Case {
        TConfiguration Config;
        TRowRoutine Routine;
    };
    // For indexed sources the depths decide: 16 bits count as words and anything less as packed
    // bits, on either side. Gray is narrower, as 4 to 16 bits has a routine from indexed but none
    // from gray. An alpha channel on either side does not change the routine, so RGBA to BGR and
    // RGB to BGR share one.
    const Case cases[] = {
        {{clrIndexed, clrIndexed, 16, 16}, TRowRoutine::RowWordsToWords},
        {{clrIndexed, clrIndexed, 16, 8}, TRowRoutine::RowWordsToBits},
        {{clrIndexed, clrGray, 4, 16}, TRowRoutine::RowBitsToWords},
        {{clrIndexed, clrIndexed, 2, 4}, TRowRoutine::RowBitsToBits},
        {{clrGray, clrGray, 1, 8}, TRowRoutine::RowBitsToBits},
        {{clrGray, clrIndexed, 16, 8}, TRowRoutine::RowGrayToGray},
        {{clrGray, clrGray, 4, 16}, TRowRoutine::None},
        {{clrGrayAlpha, clrIndexed, 8, 8}, TRowRoutine::RowGrayToGray},
        {{clrGrayAlpha, clrGray, 4, 8}, TRowRoutine::None},
        {{clrRGB, clrRGBA, 8, 8}, TRowRoutine::RowRGBToRGB},
        {{clrRGBA, clrBGR, 16, 8}, TRowRoutine::RowRGBToBGR},
        {{clrBGR, clrRGB, 8, 8}, TRowRoutine::RowBGRToRGB},
        {{clrBGRA, clrBGRA, 8, 8}, TRowRoutine::RowBGRToBGR},
        {{clrCMY, clrBGR, 8, 8}, TRowRoutine::None},
        {{clrCMYK, clrRGB, 8, 8}, TRowRoutine::RowCMYKToRGB},
        {{clrCMYK, clrBGRA, 8, 8}, TRowRoutine::RowCMYKToBGR},
        {{clrCIELab, clrRGBA, 8, 8}, TRowRoutine::RowLabToRGB},
        {{clrCIELab, clrBGR, 8, 8}, TRowRoutine::RowLabToBGR},
        {{clrYCbCr, clrRGB, 8, 8}, TRowRoutine::RowYCbCrToRGB},
        {{clrYCbCr, clrBGR, 8, 8}, TRowRoutine::RowYCbCrToBGR},
        {{clrPhotoYCC, clrRGBA, 8, 8}, TRowRoutine::RowPhotoYCCToRGB},
        {{clrPhotoYCC, clrBGRA, 8, 8}, TRowRoutine::RowPhotoYCCToBGR},
        {{clrUnknown, clrBGR, 8, 8}, TRowRoutine::None},
        {{clrRGB, clrCMYK, 8, 8}, TRowRoutine::None},
    };
    for (const Case& c : cases) {
        // The casts make the depths print as numbers; a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << int(c.Config.Source) << "->" << int(c.Config.Target) << " "
                                        << int(c.Config.SourceBits) << "/" << int(c.Config.TargetBits));
        TColorManager manager = Configured(c.Config);
        EXPECT_EQ(manager.RowRoutine(), c.Routine);
        // One pixel is converted, at most four samples of 16 bits or 8 bytes, so 16 bytes are
        // enough for every case.
        uint8_t source[16] = {}, target[16] = {};
        // RowRoutine reports a missing routine as None without throwing; it is ConvertScanline
        // that raises the error. Both ways are checked on the same manager.
        const std::string failure = FailureOf([&] { manager.ConvertScanline({source}, target, 1, 0xFF); });
        EXPECT_EQ(failure, c.Routine == TRowRoutine::None ? NoMethod : "");
    }
}

// Gray with alpha as the target is refused with the same message as a mix of indexed and colour,
// even when the source has the same model.
TEST(ColorManagerSelection, IndexedAndColourDoNotMix)
{
    for (const TConfiguration& c : {TConfiguration{clrGrayAlpha, clrGrayAlpha, 8, 8}, TConfiguration{clrRGB, clrIndexed, 8, 8},
                                    TConfiguration{clrIndexed, clrBGR, 8, 8}}) {
        TColorManager manager = Configured(c);
        // One buffer can serve as source and target because both conversions fail.
        uint8_t buffer[8] = {};
        EXPECT_EQ(FailureOf([&] { manager.ConvertScanline({buffer}, buffer, 1, 0xFF); }), IndexedMix);
        // The failed selection is tried again, and fails again, next time.
        EXPECT_EQ(FailureOf([&] { manager.ConvertScanline({buffer}, buffer, 1, 0xFF); }), IndexedMix);
    }
}

TEST(ColorManagerSetters, ValidateAndKeepTheOldValueOnFailure)
{
    TColorManager manager;
    EXPECT_EQ(FailureOf([&] { manager.SetSourceSampleBits(0); }),
              "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
    EXPECT_EQ(FailureOf([&] { manager.SetTargetSampleBits(17); }),
              "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
    EXPECT_EQ(FailureOf([&] { manager.SetSourceSampleCount(5); }),
              "Sample count per pixel does not correspond to the given color scheme.");
    EXPECT_EQ(FailureOf([&] { manager.SetTargetSampleCount(0); }),
              "Sample count per pixel does not correspond to the given color scheme.");
    // These are the starting values of a new manager, still in place after the refused calls
    // above.
    EXPECT_EQ(manager.SourceBits(), 8);
    EXPECT_EQ(manager.TargetSamples(), 3);
    // A depth of 3 is accepted and read back as given; the pixel format cases with 5 and 7 bits
    // rely on such depths passing the setters.
    manager.SetSourceSampleBits(3);
    EXPECT_EQ(manager.SourceBits(), 3);
    EXPECT_EQ(FailureOf([&] { manager.SetYCbCrValues({}, 3, 1); }), "Subsampling value is invalid. Allowed are 1, 2 and 4.");
    // 1 and 2 are both allowed factors, so this call fails on their order alone: the vertical one
    // is larger.
    EXPECT_EQ(FailureOf([&] { manager.SetYCbCrValues({}, 1, 2); }),
              "Vertical subsampling value must be <= horizontal subsampling value.");
    manager.SetYCbCrValues({0.5f}, 4, 2);
    EXPECT_EQ(manager.HorzSubsampling(), 4);
    EXPECT_EQ(manager.VertSubsampling(), 2);
}

TEST(ColorManagerPixelFormat, FollowsSamplesAndBits)
{
    struct Case {
        uint8_t Samples, Bits;
        TPixelFormat Format;
    };
    // Depths without a bitmap format of their own are moved to one that exists: 2 bits become
    // pf4bit and 16 bits per sample become 8. Three samples of 1 or 5 bits both give pf15bit.
    // Combinations with no such match, like two samples or four of 4 bits, give pfCustom.
    const Case cases[] = {
        {1, 1, pf1bit},  {1, 2, pf4bit},   {1, 4, pf4bit},   {1, 5, pfCustom}, {1, 7, pfCustom}, {1, 8, pf8bit},
        {1, 16, pf8bit}, {3, 5, pf15bit},  {3, 1, pf15bit},  {3, 8, pf24bit},  {3, 16, pf24bit}, {4, 8, pf32bit},
        {4, 4, pfCustom}, {2, 8, pfCustom},
    };
    for (const Case& c : cases) {
        TColorManager manager;
        manager.SetTargetSampleCount(c.Samples);
        manager.SetTargetSampleBits(c.Bits);
        // Source and target get the same layout, so one expected format serves for both arguments
        // of PixelFormatFor.
        manager.SetSourceSampleCount(c.Samples);
        manager.SetSourceSampleBits(c.Bits);
        EXPECT_EQ(manager.PixelFormatFor(1), c.Format) << int(c.Samples) << "x" << int(c.Bits);
        EXPECT_EQ(manager.PixelFormatFor(0), c.Format);
    }
}

// A palette has two to the power of the target depth entries, evenly spaced: the step is 255 / 15
// = 17 at 4 bits and 1 at 8 bits. The argument true turns the order round, so that entry 0 is
// white.
TEST(ColorManagerPalettes, GrayPalettesSpanBlackToWhite)
{
    TColorManager manager;
    manager.SetTargetSampleCount(1);
    manager.SetTargetSampleBits(1);
    EXPECT_EQ(manager.MakeGrayPalette(false), (TPalette{{0, 0, 0, 0}, {255, 255, 255, 0}}));
    EXPECT_EQ(manager.MakeGrayPalette(true), (TPalette{{255, 255, 255, 0}, {0, 0, 0, 0}}));
    manager.SetTargetSampleBits(4);
    EXPECT_EQ(manager.MakeGrayPalette(false)[1], (TPaletteEntry{17, 17, 17, 0}));
    manager.SetTargetSampleBits(8);
    const TPalette gray = manager.MakeGrayPalette(false);
    ASSERT_EQ(gray.size(), 256u);
    EXPECT_EQ(gray[200], (TPaletteEntry{200, 200, 200, 0}));

    // With cvGamma among the target flags the level of an entry is looked up in the gamma table,
    // so entry 128 is no longer 128 but whatever the table holds there.
    manager.SetGammaValues(1.0f, 2.2f);
    manager.TargetFlags.Include(cvGamma);
    EXPECT_EQ(manager.MakeGrayPalette(false)[128].Red, manager.GammaTable()[128]);
}

// The second argument names the layout of the source data: 0 is packed triples, 1 triples with an
// unused fourth byte, 2 three separate planes, and 6 three planes of 16-bit values.
TEST(ColorManagerPalettes, ColourLayoutsAndDepthAdaptation)
{
    const uint8_t triples[] = {1, 2, 3, 4, 5, 6};
    const uint8_t quads[] = {1, 2, 3, 0, 4, 5, 6, 0};
    const uint8_t reds[] = {1, 4}, greens[] = {2, 5}, blues[] = {3, 6};
    const uint16_t wideReds[] = {257, 1024}, wideGreens[] = {512, 1280}, wideBlues[] = {768, 1536};
    TColorManager manager;
    manager.SetSourceSampleBits(8);
    manager.SetTargetSampleBits(8);
    const TPalette expected = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    EXPECT_EQ(manager.MakeColourPalette({triples}, 0, 2, false), expected);
    EXPECT_EQ(manager.MakeColourPalette({quads}, 1, 2, false), expected);
    // The last argument exchanges red and blue in packed data. With separate planes, as in the
    // next check, it has no effect, because the order of the pointers already says which is which.
    EXPECT_EQ(manager.MakeColourPalette({triples}, 0, 2, true), (TPalette{{3, 2, 1, 0}, {6, 5, 4, 0}}));
    EXPECT_EQ(manager.MakeColourPalette({reds, greens, blues}, 2, 2, true), expected);
    // The scaling truncates: 512 * 255 / 65535 is 1.99 and gives 1, while 257 gives exactly 1.
    EXPECT_EQ(manager.MakeColourPalette({wideReds, wideGreens, wideBlues}, 6, 2, false),
              (TPalette{{1, 1, 2, 0}, {3, 4, 5, 0}}));  // 16-bit values scaled by 255 / 65535

    // 2-bit indices shown through a 4-bit bitmap: entry k takes source entry 3k div 15.
    manager.SetSourceSampleBits(2);
    manager.SetTargetSampleBits(4);
    const uint8_t four[] = {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40};
    const TPalette stretched = manager.MakeColourPalette({four}, 0, 4, false);
    ASSERT_EQ(stretched.size(), 16u);
    // Entries 0 to 4 take the first source colour, and entry 5 is the first to take the second, as
    // 15 / 15 = 1 and the red is 20. Only entry 15 reaches the last one, with 45 / 15 = 3 and a
    // red of 40.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(stretched[k].Red, 10 * (3 * k / 15 + 1)) << k;
    // Entries beyond those given are black.
    EXPECT_EQ(manager.MakeColourPalette({four}, 0, 2, false)[15], TPaletteEntry{});
}

TEST(ColorManagerGamma, TablesFollowTheExponent)
{
    TColorManager manager;
    // The two gammas multiply to 1, which makes the exponent 1 and the table an identity.
    manager.SetGammaValues(1 / 2.2f, 2.2f);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(manager.GammaTable()[i], i);
    manager.SetGammaValues(1.0f, 2.2f);
    EXPECT_EQ(manager.GammaTable()[0], 0);
    EXPECT_EQ(manager.GammaTable()[128], 186);  // round(255 * (128/255)^(1/2.2))
    EXPECT_EQ(manager.GammaTable()[255], 255);
    manager.SetGammaValues(0, -1);  // defaults replace values that are not positive
    EXPECT_FLOAT_EQ(manager.ImageGamma(), 1.0f);
    EXPECT_FLOAT_EQ(manager.ScreenGamma(), 2.2f);
}

// Gray palettes below 8 bits look up the 8-bit level of each entry, so the
// table must cover all 256 levels whatever the depths.
TEST(ColorManagerGamma, GrayPalettesBelowEightBitsKeepTheirLevels)
{
    for (const uint8_t bits : {1, 2, 4}) {
        SCOPED_TRACE(int{bits});
        TColorManager manager;
        manager.SetSourceSampleBits(bits);
        // A 2-bit source is shown through a 4-bit bitmap, so its palette has 16 entries rather
        // than 4.
        manager.SetTargetSampleBits(bits == 2 ? 4 : bits);
        manager.SetTargetSampleCount(1);
        // The identity table comes first: the lookup is switched on, yet the plain levels must
        // come out, which shows that every level used was filled in.
        manager.SetGammaValues(1 / 2.2f, 2.2f);
        manager.TargetFlags.Include(cvGamma);
        const TPalette palette = manager.MakeGrayPalette(false);
        // 255 for the two entries of a 1-bit palette, 17 for the sixteen of a 4-bit one.
        const int step = 255 / static_cast<int>(palette.size() - 1);
        for (size_t k = 0; k < palette.size(); ++k)
            ASSERT_EQ(palette[k].Red, k * step) << k;
        manager.SetGammaValues(1.0f, 2.2f);
        EXPECT_EQ(manager.MakeGrayPalette(false)[1].Red, manager.GammaTable()[step]);
    }
}

TEST(ColorManagerYCbCr, TablesUseTheLumaCoefficients)
{
    TColorManager manager;
    manager.SetSourceModel(clrYCbCr);
    manager.SetTargetModel(clrBGR);
    // Called for its effect: selecting a YCbCr routine fills the tables read below.
    manager.RowRoutine();
    // The reference is kept across the second selection, so the manager must refill the same
    // tables in place and not put new ones elsewhere.
    const TYCbCrTables& t = manager.YCbCrTables();
    EXPECT_EQ(t.CrToRed[128], 0);
    EXPECT_EQ(t.CrToRed[255], 178);    // round(127 * 1.402)
    EXPECT_EQ(t.CbToBlue[0], -227);    // round(-128 * 1.772)
    EXPECT_EQ(t.CrToGreen[255], -91);  // -round(127 * 0.714136)
    EXPECT_EQ(t.CbToGreen[255], -44);  // -round(127 * 0.344136)

    manager.SetSourceModel(clrPhotoYCC);
    manager.RowRoutine();
    // PhotoYCC has its neutral chroma at 137 for Cr and 156 for Cb, not at 128, so the zero
    // entries move with the source model.
    EXPECT_EQ(t.CrToRed[137], 0);
    EXPECT_EQ(t.CbToBlue[156], 0);
}

TEST(ColorManagerSelection, ChangedSettingsAreSelectedAgain)
{
    TColorManager manager;
    manager.SetSourceModel(clrRGB);
    // No target was set, so this shows the starting one, BGR at 8 bits.
    EXPECT_EQ(manager.RowRoutine(), TRowRoutine::RowRGBToBGR);
    // Setting values that are already in force changes nothing, but the new target model after
    // them must still replace the routine chosen above.
    manager.SetSourceModel(clrRGB);
    manager.SetSourceSampleBits(8);
    manager.SetTargetModel(clrRGB);
    EXPECT_EQ(manager.RowRoutine(), TRowRoutine::RowRGBToRGB);
}

}  // namespace
