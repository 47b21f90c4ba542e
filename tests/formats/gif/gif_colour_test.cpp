// Colour tables, the cube lookup and the reduction of true-colour bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/streams.h"
#include "tests/formats/gif/gif_test_support.h"
#include "tests/formats/writer_test_support.h"
#include "formats/gif/gif_color_lookup.h"
#include "formats/gif/gif_color_map.h"
#include "formats/gif/gif_dither.h"
#include "formats/gif/gif_image.h"
#include "formats/gif/gif_palette_reduction.h"

namespace {

// Entry i has i in all three channels, so a test can tell from any written byte which entry it
// belongs to. The byte casts keep entries distinct only up to a count of 256.
TGIFColorMap MapOfGrays(int count)
{
    TGIFColorMap map;
    for (int i = 0; i < count; ++i)
        map.AppendColour({uint8_t(i), uint8_t(i), uint8_t(i)});
    return map;
}

// The expected index, worked out apart from the lookup under test. CubeValue gives a multiple of
// 51, so each division yields a level from 0 to 5, and red weighs 36, green 6 and blue 1.
int CubeIndex(uint8_t red, uint8_t green, uint8_t blue)
{
    return CubeValue(red) / 51 * 36 + CubeValue(green) / 51 * 6 + CubeValue(blue) / 51;
}

TEST(GIFColorMap, TableBitsIsTheSmallestPowerOfTwoThatHoldsTheEntries)
{
    // The counts sit on both sides of the powers of two, where the width changes: 4 entries fit in
    // 2 bits, 5 need 3. An empty map has 0 bits, while a single entry still takes 1.
    const struct {
        int Count, Bits;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {16, 4}, {17, 5}, {128, 7}, {129, 8}, {256, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(MapOfGrays(c.Count).TableBits(), c.Bits) << c.Count;
}

TEST(GIFColorMap, A257thEntryOverflows)
{
    TGIFColorMap map = MapOfGrays(256);
    try {
        map.AppendColour({1, 2, 3});
        ADD_FAILURE() << "no failure";
    } catch (const GIFException& error) {
        EXPECT_STREQ(error.what(), "Color table overflow");
    }
    // The refused append must leave the map as it was, still with 256 entries.
    EXPECT_EQ(map.Count(), 256);
}

TEST(GIFColorMap, SearchesFromTheEndUnlessSortedByUse)
{
    TGIFColorMap map;
    for (const TGIFColor& colour : {TGIFColor{9, 9, 9}, TGIFColor{1, 2, 3}, TGIFColor{9, 9, 9}})
        map.AppendColour(colour);
    // The same colour stands at 0 and at 2, so the answer shows the direction of the search: 2
    // from the end, 0 from the front once the map is marked as sorted.
    EXPECT_EQ(map.FindColour({9, 9, 9}), 2);
    EXPECT_EQ(map.FindColour({3, 2, 1}), -1);
    map.SetUsageSorted(true);
    EXPECT_EQ(map.FindColour({9, 9, 9}), 0);

    // Appending makes the order one of arrival again.
    EXPECT_EQ(map.AppendDistinctColour({1, 2, 3}), 1);
    // The colour was found at index 1 and nothing was added, so the flag survives. The next call
    // adds a colour at index 3 and that clears it.
    EXPECT_TRUE(map.UsageSorted());
    EXPECT_EQ(map.AppendDistinctColour({4, 5, 6}), 3);
    EXPECT_FALSE(map.UsageSorted());
    EXPECT_EQ(map.Count(), 4);
}

TEST(GIFColorMap, WrittenTablesArePaddedToTheirDeclaredSize)
{
    // The size is two to the power of TableBits, times three bytes: 3 entries are padded to 4 and
    // take 12 bytes, 5 are padded to 8 and take 24. An empty map writes nothing.
    const struct {
        int Count;
        size_t Bytes;
    } cases[] = {{0, 0}, {1, 6}, {3, 12}, {5, 24}, {256, 768}};
    for (const auto& c : cases) {
        TMemoryStream stream;
        MapOfGrays(c.Count).SaveToStream(stream);
        const std::vector<uint8_t>& bytes = stream.Data();
        ASSERT_EQ(bytes.size(), c.Bytes) << c.Count;
        // Byte i belongs to entry i / 3, whose gray equals its position; past the last entry the
        // padding must be zero.
        for (size_t i = 0; i < bytes.size(); ++i)
            ASSERT_EQ(bytes[i], i / 3 < size_t(c.Count) ? i / 3 : 0) << c.Count << ", byte " << i;
    }
}

TEST(NetscapeColorLookup, EachChannelFallsIntoItsBand)
{
    const TNetscapeColorLookup lookup;
    for (int value = 0; value < 256; ++value) {
        const uint8_t v = static_cast<uint8_t>(value);
        const struct {
            TGIFColor Colour, Expected;
            int Index;
        } cases[] = {
            {{v, 0, 0}, {CubeValue(v), 0, 0}, CubeIndex(v, 0, 0)},
            {{0, v, 0}, {0, CubeValue(v), 0}, CubeIndex(0, v, 0)},
            {{255, 255, v}, {255, 255, CubeValue(v)}, CubeIndex(255, 255, v)},
        };
        for (const auto& c : cases) {
            TGIFColor mapped;
            EXPECT_EQ(lookup.MapColour(c.Colour, mapped), c.Index) << value;
            EXPECT_EQ(mapped, c.Expected) << value;
        }
    }
    TGIFColor mapped;
    // Red 200 is level 3, green 48 level 1 and blue 252 level 5, so 108 + 6 + 5 = 119. Red 47 in
    // the next line is still level 0, which puts the edge of the first band between 47 and 48.
    EXPECT_EQ(lookup.MapColour({200, 48, 252}, mapped), 119);
    EXPECT_EQ(lookup.MapColour({47, 48, 255}, mapped), 11);
    EXPECT_EQ(lookup.MapColour({255, 255, 255}, mapped), 215);
    EXPECT_EQ(lookup.MapColour({0, 0, 0}, mapped), 0);
}

TEST(NetscapeColorLookup, PaletteEntriesAreTheColoursTheLookupAnswers)
{
    const TPalette palette = MakeWebCubePalette();
    ASSERT_EQ(palette.size(), 216u);
    const TNetscapeColorLookup lookup;
    for (size_t n = 0; n < palette.size(); ++n) {
        const TPaletteEntry& entry = palette[n];
        // The index is taken apart in base 6: 119 gives 3, 1 and 5, hence 153, 51 and 255.
        EXPECT_EQ(entry, (TPaletteEntry{uint8_t(51 * (n / 36)), uint8_t(51 * (n / 6 % 6)), uint8_t(51 * (n % 6)), 0}));
        TGIFColor mapped;
        // Pixels are stored as the lookup's indices and shown through the palette, so both must
        // number the cube alike.
        EXPECT_EQ(lookup.MapColour({entry.Red, entry.Green, entry.Blue}, mapped), n);
    }
}

TEST(DitherEngine, WalksRowsInSerpentineOrder)
{
    const TNetscapeColorLookup lookup;
    TDitherEngine ditherer(3, lookup);
    std::vector<int> walk;
    for (int row = 0; row < 3; ++row) {
        // InRow has to turn false at either end of the row, since EndRow reverses the direction:
        // the second row starts at column 2 and runs down to 0.
        for (; ditherer.InRow(); ditherer.NextColumn())
            walk.push_back(ditherer.Column());
        ditherer.EndRow();
    }
    EXPECT_EQ(walk, (std::vector<int>{0, 1, 2, 2, 1, 0, 0, 1, 2}));
}

TEST(PaletteReduction, TrueColourBecomesCubeIndicesUnderA256EntryPalette)
{
    const auto source = BandEdgesBitmap();
    // Without dithering no error passes between neighbours, so each pixel can be checked against
    // its own cube colour.
    const auto reduced = ReduceToPalette(*source, prWebCube, edNone);
    ASSERT_EQ(reduced->PixelFormat(), pf8bit);
    ASSERT_EQ(reduced->Width(), 48);
    ASSERT_EQ(reduced->Height(), 36);

    TPalette expectedPalette = MakeWebCubePalette();
    // The cube fills 216 entries; resizing adds 40 default ones to reach the 256 of an 8-bit
    // bitmap.
    expectedPalette.resize(256);
    EXPECT_EQ(reduced->Palette(), expectedPalette);
    EXPECT_EQ(BitmapAsRGB(*reduced), CubeColours(BitmapAsRGB(*source)));
}

TEST(PaletteReduction, OtherPixelFormatsReduceAsTheirColoursDo)
{
    for (TPixelFormat format : {pf15bit, pf16bit, pf32bit}) {
        const auto source = NoisyBitmap(17, 5, 120);
        source->SetPixelFormat(format);
        const auto reduced = ReduceToPalette(*source, prWebCube, edNone);
        // The expected colours are read after the format change, because 15 and 16 bits a pixel
        // already lose some of the original colour.
        EXPECT_EQ(BitmapAsRGB(*reduced), CubeColours(BitmapAsRGB(*source))) << "format " << format;
    }
}

TEST(GIFSubImage, AssignedTrueColourFrameHoldsCubeIndicesAndTheFullTable)
{
    // Two colours only, still the whole cube and 40 black entries.
    const auto source = BitmapFromRGB(3, 2, {10, 20, 30, 200, 48, 252, 10, 20, 30, 200, 48, 252, 200, 48, 252, 10, 20, 30});
    TGIFImage gif;
    gif.Assign(*source);
    ASSERT_EQ(gif.Images().size(), 1u);
    const TGIFSubImage& frame = *gif.Images()[0];
    ASSERT_EQ(frame.LocalMap.Count(), 256);
    for (int n = 0; n < 256; ++n) {
        const TGIFColor expected = n < 216 ? TGIFColor{uint8_t(51 * (n / 36)), uint8_t(51 * (n / 6 % 6)),
                                                       uint8_t(51 * (n % 6))}
                                           : TGIFColor{};
        ASSERT_EQ(frame.LocalMap[n], expected) << n;
    }
    const std::vector<uint8_t> indices(frame.IndexBuffer().begin(), frame.IndexBuffer().end());
    // 10, 20 and 30 all fall to level 0, giving index 0, and the other colour gives 119, in the
    // order of the pixels.
    EXPECT_EQ(indices, (std::vector<uint8_t>{0, 119, 0, 119, 119, 0}));
    EXPECT_EQ(gif.Width(), 3);
    EXPECT_EQ(gif.Height(), 2);
}

TEST(GIFSubImage, IndicesOfANoisyPictureStayInTheCube)
{
    const auto source = NoisyBitmap(64, 48, 255);
    TGIFImage gif;
    gif.Assign(*source);
    const auto indices = gif.Images()[0]->IndexBuffer();
    // 215 is the last of the 216 cube entries; a higher index would point into the black filling.
    EXPECT_LE(*std::max_element(indices.begin(), indices.end()), 215);
    std::vector<uint8_t> expected;
    const std::vector<uint8_t> rgb = BitmapAsRGB(*source);
    for (size_t i = 0; i < rgb.size(); i += 3)
        expected.push_back(static_cast<uint8_t>(CubeIndex(rgb[i], rgb[i + 1], rgb[i + 2])));
    EXPECT_EQ(std::vector<uint8_t>(indices.begin(), indices.end()), expected);
}

}  // namespace
