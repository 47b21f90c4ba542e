/*
 * Converts short rows of samples and compares the bytes written with values worked out by hand.
 * Each test goes through Convert, which sets up a new TColorManager, so no setting carries over
 * from one check to the next. The target row is handed in already filled and comes back after the
 * conversion, which lets a test see both what was written and what was left alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imaging/color_manager.h"

namespace {

// Filled by position; the flags come last and default to none, so most calls give just models and
// depths.
struct TSetup {
    TColorModel Source, Target;
    uint8_t SourceBits, TargetBits;
    TConvertFlags SourceFlags = {}, TargetFlags = {};
};

// The target is taken by value and returned, and its size must already fit count pixels at the
// target depth. The mask has one bit per target pixel, highest bit first, and 0xFF writes them
// all.
std::vector<uint8_t> Convert(const TSetup& setup, const TSourcePlanes& source, uint32_t count, uint8_t mask,
                             std::vector<uint8_t> target, float imageGamma = 0)
{
    TColorManager manager;
    manager.SetSourceModel(setup.Source);
    manager.SetTargetModel(setup.Target);
    manager.SetSourceSampleBits(setup.SourceBits);
    manager.SetTargetSampleBits(setup.TargetBits);
    // Zero means that the caller does not care about gamma, and the manager keeps its own values.
    if (imageGamma > 0)
        manager.SetGammaValues(imageGamma, 2.2f);
    manager.SourceFlags = setup.SourceFlags;
    manager.TargetFlags = setup.TargetFlags;
    manager.ConvertScanline(source, target.data(), count, mask);
    return target;
}

using Bytes = std::vector<uint8_t>;

TEST(RowBitsToBits, RescalesDepthsAndHonoursTheMask)
{
    const uint8_t twoBit[] = {0b11100100};  // 3 2 1 0
    // Going from 2 to 4 bits multiplies by 15 / 3 = 5, so 3 2 1 0 become 15 10 5 0, packed two to
    // a byte as FA 50. To 8 bits the factor is 85.
    EXPECT_EQ(Convert({clrIndexed, clrIndexed, 2, 4}, {twoBit}, 4, 0xFF, Bytes(2)), (Bytes{0xFA, 0x50}));
    EXPECT_EQ(Convert({clrGray, clrGray, 2, 8}, {twoBit}, 4, 0xFF, Bytes(4)), (Bytes{255, 170, 85, 0}));
    const uint8_t oneBit[] = {0b10110000};
    EXPECT_EQ(Convert({clrGray, clrGray, 1, 1}, {oneBit}, 4, 0xFF, Bytes(1)), (Bytes{0b10110000}));
    // Mask 136 writes target pixels 0 and 4 from source pixels 0 and 1 and
    // keeps the other target bits.
    const uint8_t eightBit[] = {7, 9};
    // The count of 6 is in target pixels. Only two source pixels are needed, because the source
    // moves on just where the mask has a bit set.
    EXPECT_EQ(Convert({clrIndexed, clrIndexed, 8, 8}, {eightBit}, 6, 136, Bytes(6, 0xEE)),
              (Bytes{7, 0xEE, 0xEE, 0xEE, 9, 0xEE}));
    // Source pixels 1 and 0 go to target pixels 0 and 4. The first turns a 0 into a 1, the second
    // writes a 0 over a 0, and the other six bits stay.
    EXPECT_EQ(Convert({clrIndexed, clrIndexed, 1, 1}, {oneBit}, 8, 136, Bytes{0b01110111}), (Bytes{0b11110111}));
}

TEST(RowSixteenBits, TruncateWhenScalingToEightBits)
{
    // Dividing by 257 and dropping the fraction gives 254 for 65534 and 0 for 256; rounding would
    // give 255 and 1.
    const uint16_t samples[] = {65535, 65534, 257, 256};
    EXPECT_EQ(Convert({clrIndexed, clrIndexed, 16, 8}, {samples}, 4, 0xFF, Bytes(4)), (Bytes{255, 254, 1, 0}));
    EXPECT_EQ(Convert({clrGray, clrGray, 16, 8}, {samples}, 4, 0xFF, Bytes(4)), (Bytes{255, 254, 1, 0}));
    const uint16_t swapped[] = {0xFFFF, 0x0101, 0x0001};
    // Swapped, 0x0001 is 256, just below the 257 needed for level 1. The other two values read the
    // same in either byte order.
    EXPECT_EQ(Convert({clrGray, clrGray, 16, 8, {cvSwapBytes}}, {swapped}, 3, 0xFF, Bytes(3)), (Bytes{255, 1, 0}));
    const uint8_t grayAlpha[] = {10, 99, 20, 99};
    // The alpha samples, 99, are skipped and not blended in.
    EXPECT_EQ(Convert({clrGrayAlpha, clrIndexed, 8, 8}, {grayAlpha}, 2, 0xFF, Bytes(2)), (Bytes{10, 20}));
}

TEST(RowRGBFamily, OrdersChannelsAndHandlesAlphaAndPlanes)
{
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Convert({clrRGB, clrBGR, 8, 8}, {rgb}, 2, 0xFF, Bytes(6)), (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(Convert({clrRGB, clrRGB, 8, 8}, {rgb}, 2, 0xFF, Bytes(6)), (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Convert({clrBGR, clrRGB, 8, 8}, {rgb}, 2, 0xFF, Bytes(6)), (Bytes{3, 2, 1, 6, 5, 4}));
    const uint8_t red[] = {1, 4}, green[] = {2, 5}, blue[] = {3, 6};
    // Three pointers mean one plane per channel; the result must equal that of the interleaved
    // row.
    EXPECT_EQ(Convert({clrRGB, clrBGR, 8, 8}, {red, green, blue}, 2, 0xFF, Bytes(6)), (Bytes{3, 2, 1, 6, 5, 4}));
    const uint8_t rgba[] = {1, 2, 3, 200};
    EXPECT_EQ(Convert({clrRGBA, clrBGRA, 8, 8}, {rgba}, 1, 0xFF, Bytes(4)), (Bytes{3, 2, 1, 200}));
    EXPECT_EQ(Convert({clrRGBA, clrBGR, 8, 8}, {rgba}, 1, 0xFF, Bytes(3)), (Bytes{3, 2, 1}));
    // The source has no alpha, so the fourth target byte keeps its 77 rather than being made
    // opaque.
    EXPECT_EQ(Convert({clrRGB, clrBGRA, 8, 8}, {rgb}, 1, 0xFF, Bytes(4, 77)), (Bytes{3, 2, 1, 77}));
    const uint16_t wide[] = {0x0001, 0x0101, 0xFFFF};  // big-endian 256, 257, 65535
    EXPECT_EQ(Convert({clrRGB, clrBGR, 16, 8, {cvSwapBytes}}, {wide}, 1, 0xFF, Bytes(3)), (Bytes{255, 1, 0}));
    // Target pixels 1 and 3 take source pixels 0 and 1. The row holds only two source pixels for a
    // count of 4, so a source that also moved on for masked pixels would be read past its end.
    EXPECT_EQ(Convert({clrRGB, clrBGR, 8, 8}, {rgb}, 4, 0b01010000, Bytes(12, 9)),
              (Bytes{9, 9, 9, 3, 2, 1, 9, 9, 9, 6, 5, 4}));
}

TEST(RowRGBFamily, GammaChangesColoursButNotAlpha)
{
    const uint8_t rgba[] = {128, 128, 128, 128};
    // An image gamma of 1 with the screen gamma of 2.2 sends 128 to 186; the alpha, also 128, must
    // not go through the table.
    const Bytes converted = Convert({clrRGBA, clrBGRA, 8, 8, {}, {cvGamma}}, {rgba}, 1, 0xFF, Bytes(4), 1.0f);
    EXPECT_EQ(converted, (Bytes{186, 186, 186, 128}));
}

TEST(RowCMYKFamily, InksSubtractFromWhite)
{
    // The first pixel is full black ink, which gives black by itself. The second has no black, so
    // each channel is 255 less its ink: 245, 235 and 225.
    const uint8_t cmyk[] = {0, 0, 0, 255, 10, 20, 30, 0};
    EXPECT_EQ(Convert({clrCMYK, clrBGR, 8, 8}, {cmyk}, 2, 0xFF, Bytes(6)), (Bytes{0, 0, 0, 225, 235, 245}));
    EXPECT_EQ(Convert({clrCMYK, clrRGB, 8, 8}, {cmyk}, 2, 0xFF, Bytes(6)), (Bytes{0, 0, 0, 245, 235, 225}));
    const uint8_t c[] = {10}, m[] = {20}, y[] = {30}, k[] = {0};
    EXPECT_EQ(Convert({clrCMYK, clrBGRA, 8, 8}, {c, m, y, k}, 1, 0xFF, Bytes(4, 5)), (Bytes{225, 235, 245, 5}));
    const uint16_t wide[] = {0, 0, 0, 65535, 0, 0, 0, 0};
    EXPECT_EQ(Convert({clrCMYK, clrBGR, 16, 8}, {wide}, 2, 0xFF, Bytes(6)), (Bytes{0, 0, 0, 255, 255, 255}));
}

TEST(RowLabFamily, LightnessExtremesAreBlackAndWhite)
{
    // Without flags lightness runs from 0 to 100 and chroma is signed around 0.
    const uint8_t lab[] = {100, 0, 0, 0, 0, 0};
    EXPECT_EQ(Convert({clrCIELab, clrBGR, 8, 8}, {lab}, 2, 0xFF, Bytes(6)), (Bytes{255, 255, 255, 0, 0, 0}));
    // The same white with both flags set: lightness 255 stands for 100, and chroma 128 for 0.
    const uint8_t biased[] = {255, 128, 128};
    EXPECT_EQ(Convert({clrCIELab, clrRGB, 8, 8, {cvLabLightnessByte, cvLabChromaBias}}, {biased}, 1, 0xFF, Bytes(3)),
              (Bytes{255, 255, 255}));
    const uint8_t reddish[] = {50, 60, 0};  // a* positive: more red than green
    const Bytes rgb = Convert({clrCIELab, clrRGB, 8, 8}, {reddish}, 1, 0xFF, Bytes(3));
    EXPECT_GT(rgb[0], rgb[1]);
}

TEST(RowYCbCrFamily, NeutralChromaKeepsTheLuma)
{
    // The second pixel gives red 76 + 178 = 254, blue 76 - 76 = 0 and green 76 - 91 + 15 = 0,
    // using the rounded table entries.
    const uint8_t ycc[] = {100, 128, 128, 76, 85, 255};  // gray, then pure red
    EXPECT_EQ(Convert({clrYCbCr, clrRGB, 8, 8}, {ycc}, 2, 0xFF, Bytes(6)), (Bytes{100, 100, 100, 254, 0, 0}));
    EXPECT_EQ(Convert({clrYCbCr, clrBGR, 8, 8}, {ycc}, 2, 0xFF, Bytes(6)), (Bytes{100, 100, 100, 0, 0, 254}));
    // Neutral PhotoYCC chroma is 156 and 137, stored in that order after the luma.
    const uint8_t photo[] = {100, 156, 137};
    EXPECT_EQ(Convert({clrPhotoYCC, clrRGB, 8, 8}, {photo}, 1, 0xFF, Bytes(3)), (Bytes{100, 100, 100}));
}

}  // namespace
