/*
 * Checks the arithmetic that turns a picture's size and the options into an output size, the
 * decision whether that size calls for a reduction, and the refusal of unusable options. The small
 * builders at the top and middle each set up one way of choosing a size, and tables of cases run
 * through TargetSize. NeedsReduction then takes source and target together, since a target may be
 * larger than its source or equal to it.
 */
#include <gtest/gtest.h>

#include "app/target_size.h"

namespace {

// The index counts from 0. Fields not named here keep their defaults, so custom options stay off
// and the preset applies.
TConversionOptions Preset(int index)
{
    return {.ChangeResolution = true, .PresetIndex = index};
}

TConversionOptions ReduceBy(int percent)
{
    return {.ChangeResolution = true, .UseCustomOptions = true, .ReducePercent = percent};
}

// Reduce has to be switched off: it is on by default, as ReduceBy relies on, and the height is
// meant to decide here.
TConversionOptions FixHeight(int height)
{
    return {.ChangeResolution = true, .UseCustomOptions = true, .Reduce = false, .FixHeight = true, .FixedHeight = height};
}

TEST(TargetSize, FollowsTheChosenRule)
{
    struct Case {
        const char* Name;
        TImageSize Source;
        TConversionOptions Options;
        TImageSize Expected;
    };
    const TConversionOptions neither{.ChangeResolution = true, .UseCustomOptions = true, .Reduce = false};
    // The height is worked out first and the width follows from it, both rounded down. Reducing
    // 1001 x 751 by 50 % gives 375 rows from 375.5, then 1001 * 375 / 751 = 499, not the 500 that
    // halving the width would give. A side that comes to 0 is raised to 1, unless the picture is
    // empty. The widest case multiplies 2000000000 by 480, which needs more than 32 bits.
    const Case cases[] = {
        {"resolution unchanged", {4000, 3000}, {}, {4000, 3000}},
        {"640x480 landscape", {4000, 3000}, Preset(0), {640, 480}},
        {"640x480 portrait", {3000, 4000}, Preset(0), {360, 480}},
        {"1024x760 means 768", {4000, 3000}, Preset(2), {1024, 768}},
        {"8 MegaPixel is 2448 high", {4000, 3000}, Preset(10), {3264, 2448}},
        {"preset above the image", {800, 600}, Preset(5), {2240, 1680}},
        {"reduce 50 %", {1001, 751}, ReduceBy(50), {499, 375}},
        {"reduce 0 %", {1001, 751}, ReduceBy(0), {1001, 751}},
        {"fix height", {1000, 500}, FixHeight(100), {200, 100}},
        {"no radio button on", {1000, 500}, neither, {1000, 500}},
        {"custom ignores the preset", {1000, 500}, {.ChangeResolution = true, .UseCustomOptions = true, .ReducePercent = 10, .PresetIndex = 0}, {900, 450}},
        {"tiny image reduced keeps a pixel", {3, 4}, ReduceBy(80), {1, 1}},
        {"very tall image keeps a column", {1, 5000}, Preset(0), {1, 480}},
        {"wide image does not overflow", {2000000000, 1000}, Preset(0), {960000000, 480}},
        {"empty picture stays empty", {0, 0}, Preset(0), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TargetSize(c.Source, c.Options), c.Expected);
    }
}

// The height matters to the box alone; the width and long edge cases leave it at 0.
TConversionOptions Bound(TSizeBound bound, int width, int height = 0)
{
    return {.ChangeResolution = true, .Bound = bound, .BoundWidth = width, .BoundHeight = height};
}

TEST(TargetSize, BoundsShrinkOnlyAndKeepTheShape)
{
    struct Case {
        const char* Name;
        TImageSize Source;
        TConversionOptions Options;
        TImageSize Expected;
    };
    // The tighter side decides in a box: 4000 x 3000 at 1920 wide would need 1440 rows, more than
    // 1080, so the height rules and the width becomes 4000 * 1080 / 3000 = 1440. A picture already
    // within its bound keeps its size, where a preset would enlarge it. A strip of 4000 x 1 would
    // get a quarter of a row and keeps one.
    const Case cases[] = {
        {"width: landscape", {4000, 3000}, Bound(TSizeBound::Width, 1000), {1000, 750}},
        {"width: portrait", {3000, 4000}, Bound(TSizeBound::Width, 1000), {1000, 1333}},
        {"width: already narrower", {800, 600}, Bound(TSizeBound::Width, 1000), {800, 600}},
        {"width: exactly the bound", {1000, 10}, Bound(TSizeBound::Width, 1000), {1000, 10}},
        {"width: a strip keeps a row", {4000, 1}, Bound(TSizeBound::Width, 1000), {1000, 1}},
        {"box: wider than the box", {4000, 3000}, Bound(TSizeBound::Box, 1920, 1080), {1440, 1080}},
        {"box: panorama", {8000, 1000}, Bound(TSizeBound::Box, 1920, 1080), {1920, 240}},
        {"box: portrait", {3000, 4000}, Bound(TSizeBound::Box, 1920, 1080), {810, 1080}},
        {"box: inside already", {1000, 1000}, Bound(TSizeBound::Box, 1920, 1080), {1000, 1000}},
        {"box: only the height too large", {1500, 2000}, Bound(TSizeBound::Box, 1920, 1080), {810, 1080}},
        {"long edge: landscape", {4000, 3000}, Bound(TSizeBound::LongEdge, 1600), {1600, 1200}},
        {"long edge: portrait", {3000, 4000}, Bound(TSizeBound::LongEdge, 1600), {1200, 1600}},
        {"long edge: square", {2000, 2000}, Bound(TSizeBound::LongEdge, 1600), {1600, 1600}},
        {"long edge: smaller already", {1200, 900}, Bound(TSizeBound::LongEdge, 1600), {1200, 900}},
        {"long edge: no overflow", {2000000000, 1000}, Bound(TSizeBound::LongEdge, 1000), {1000, 1}},
        {"bound ignored with resolution off", {4000, 3000},
         {.Bound = TSizeBound::Width, .BoundWidth = 100}, {4000, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TargetSize(c.Source, c.Options), c.Expected);
    }
}

TEST(TargetSize, ABoundReducesWhenEitherSideShrinks)
{
    // The height rules leave a picture alone unless both sides shrink; a
    // bound is a limit, so a strip 4000 x 1 still comes down to 1000 wide.
    const TConversionOptions width = Bound(TSizeBound::Width, 1000);
    // The options go in as the third argument because the sizes alone, 4000 x 1 and 1000 x 1, do
    // not tell a bound from a height rule.
    EXPECT_TRUE(NeedsReduction({4000, 1}, TargetSize({4000, 1}, width), width));
    EXPECT_FALSE(NeedsReduction({800, 600}, TargetSize({800, 600}, width), width));
    EXPECT_FALSE(NeedsReduction({4000, 1}, {4000, 1}, FixHeight(1)));
}

TEST(TargetSize, ReducesOnlyWhenBothSidesShrink)
{
    // Called without options, the height rule applies. The second case is what preset 5 asks of an
    // 800 x 600 picture, an enlargement, and the third loses a row but no column: neither counts
    // as a reduction.
    EXPECT_TRUE(NeedsReduction({4000, 3000}, {640, 480}));
    EXPECT_FALSE(NeedsReduction({800, 600}, {2240, 1680}));
    EXPECT_FALSE(NeedsReduction({800, 600}, {800, 599}));
    EXPECT_FALSE(NeedsReduction({1001, 751}, {1001, 751}));
}

TEST(CheckOptions, RefusesSettingsThatCannotConvertAnyFile)
{
    struct Case {
        const char* Name;
        TConversionOptions Options;
        const char* Message;  // none when the options are fine
    };
    // Only settings in effect are checked: a fixed height of 0 passes while the resolution is
    // unchanged, and custom options or a bound make a preset unnecessary. A box needs both sides,
    // so its height of 0 is refused, while a width bound passes with the same 0.
    const Case cases[] = {
        {"bitmap output", {.Format = TTargetFormat::Bitmap}, nullptr},
        {"no preset chosen", {.Format = TTargetFormat::Bitmap, .ChangeResolution = true},
         "Choose a target resolution in the list, or switch off \"Change resolution\""},
        {"fixed height 0",
         {.Format = TTargetFormat::Bitmap, .ChangeResolution = true, .UseCustomOptions = true, .Reduce = false, .FixHeight = true},
         "The height in \"Fix height in\" must be at least 1 pixel"},
        {"fixed height 0 with resolution off", {.Format = TTargetFormat::Bitmap, .FixHeight = true}, nullptr},
        {"reduce 81 %", {.Format = TTargetFormat::Bitmap, .ChangeResolution = true, .UseCustomOptions = true, .ReducePercent = 81},
         "The reduction must be between 0 and 80 %"},
        {"preset ignored under custom options",
         {.Format = TTargetFormat::Bitmap, .ChangeResolution = true, .UseCustomOptions = true}, nullptr},
        {"width bound, no preset needed", Bound(TSizeBound::Width, 10), nullptr},
        {"width bound of 0", Bound(TSizeBound::Width, 0), "The size to fit the pictures into must be at least 1 pixel"},
        {"box without a height", Bound(TSizeBound::Box, 10, 0),
         "The size to fit the pictures into must be at least 1 pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Message == nullptr) {
            EXPECT_NO_THROW(CheckOptions(c.Options));
            continue;
        }
        try {
            CheckOptions(c.Options);
            ADD_FAILURE() << "accepted";
        } catch (const EConversionError& error) {
            // The whole text is compared, so rewording a message means changing this table too.
            EXPECT_EQ(error.Message(), c.Message);
        }
    }
}

}  // namespace
