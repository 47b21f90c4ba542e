// Profiles made from nclx code points (H.273 primaries and transfer). The
// expected colours are computed apart from LittleCMS's profile building:
// tests/data/colour/nclx_reference.py turns the samples into XYZ from the
// primaries' chromaticities and the transfer's formula, and LittleCMS's
// calculator turns that into sRGB, `transicc -n -t0 -i*XYZ -o*sRGB`, rounded.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/icc_transform.h"
#include "imaging/nclx_profile.h"

namespace {

using TColour = std::array<uint8_t, 3>;

constexpr std::array<TColour, 7> Samples = {{
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}, {200, 100, 50}, {30, 60, 90}, {10, 10, 10},
}};

TEST(NclxProfile, CodePointsThatAreSRGBOrCannotBeReproducedGiveNoProfile)
{
    const struct {
        uint16_t Primaries, Transfer;
    } cases[] = {
        {1, 13},   // sRGB
        {2, 2},    // unspecified both: taken as sRGB
        {1, 2},
        {2, 13},
        {9, 16},   // BT.2100 PQ
        {9, 18},   // BT.2100 HLG
        {1, 9},    // logarithmic
        {10, 13},  // XYZ primaries
        {3, 13},   // reserved
        {12, 0},   // reserved
    };
    for (const auto& c : cases)
        EXPECT_TRUE(NclxProfile(c.Primaries, c.Transfer).empty()) << c.Primaries << "/" << c.Transfer;
}

TEST(NclxProfile, ColoursAgreeWithThePrimariesAndTransferFormula)
{
    const struct {
        uint16_t Primaries, Transfer;
        std::array<TColour, Samples.size()> Expected;
    } cases[] = {
        // Display P3
        {12, 13, {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}, {215, 93, 31}, {17, 61, 93}, {10, 10, 10}}}},
        // BT.2020 with BT.709's curve
        {9, 1, {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {140, 140, 140}, {246, 94, 50}, {0, 78, 107}, {23, 23, 23}}}},
        // sRGB primaries: linear, gamma 2.2, BT.709's curve
        {1, 8, {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {188, 188, 188}, {229, 168, 122}, {96, 133, 160}, {56, 56, 56}}}},
        {1, 4, {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {129, 129, 129}, {201, 100, 46}, {24, 57, 90}, {3, 3, 3}}}},
        {1, 1, {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {140, 140, 140}, {206, 114, 66}, {46, 75, 104}, {23, 23, 23}}}},
        // BT.470 B/G with gamma 2.8
        {5, 5, {{{255, 0, 0}, {0, 255, 28}, {0, 0, 254}, {106, 106, 106}, {192, 76, 27}, {6, 36, 66}, {0, 0, 0}}}},
        // BT.601 primaries with BT.601's and SMPTE 240M's curves
        {6, 6, {{{248, 36, 0}, {63, 251, 0}, {26, 35, 255}, {140, 140, 140}, {201, 116, 65}, {49, 76, 104}, {23, 23, 23}}}},
        {6, 7, {{{248, 36, 0}, {63, 251, 0}, {26, 35, 255}, {141, 141, 141}, {202, 117, 67}, {51, 78, 106}, {25, 25, 25}}}},
        // EBU Tech 3213 with the sRGB curve
        {22, 13, {{{255, 38, 0}, {0, 249, 0}, {4, 51, 255}, {128, 128, 128}, {202, 102, 49}, {29, 61, 90}, {10, 10, 10}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Primaries << "/" << c.Transfer);
        const std::vector<uint8_t> profile = NclxProfile(c.Primaries, c.Transfer);
        ASSERT_FALSE(profile.empty());
        EXPECT_FALSE(IsSRGBProfile(profile));
        const TIccTransform transform = TIccTransform::FromProfile(profile, TIccSamples::RGB8, TIccPixels::RGB8);
        std::array<TColour, Samples.size()> actual{};
        transform.Apply(Samples.data(), actual.data(), Samples.size());
        for (size_t i = 0; i < Samples.size(); ++i)
            for (size_t channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(actual[i][channel], c.Expected[i][channel], 2) << "sample " << i << ", channel " << channel;
    }
}

}  // namespace
