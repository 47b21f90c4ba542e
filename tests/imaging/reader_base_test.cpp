/*
 * Tests what the image readers share: clearing and copying Props, the description kept beside the
 * pixels, raising load errors, and helpers for byte order, summing differences, enlarging a chroma
 * plane and rounding a percentage. The array helpers change their data in place, so small arrays
 * with values worked out by hand show both the results and where the writing stops.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "imaging/reader_base.h"
#include "platform/streams.h"

namespace {

// A bare reader for the tests: ReadHeader runs the base class's step alone and loading does
// nothing, so Props holds what a test puts there.
class TTestReader : public DOzeriduZoDezazov {
    ZV_GRAPHIC_CLASS();

public:
    bool ReadHeader(TStream& stream, uint32_t imageIndex) override
    {
        return DOzeriduZoDezazov::ReadHeader(stream, imageIndex);
    }
    void LoadFromStream(TStream&) override {}
};
ZV_DEFINE_GRAPHIC_CLASS(TTestReader, DOzeriduZoDezazov, &DOzeriduZoDezazov::ProbeStream)

TEST(ReaderBase, ReadHeaderStartsFromAClearedDescription)
{
    TTestReader reader;
    // Leftovers are put in first, so the checks show a reset and not just the values of a new
    // reader. The reset happens although the stream is empty and the call returns false;
    // GammaValue goes to 1, not 0.
    reader.Props.PixelWidth = 7;
    reader.Props.ColorModel = clrCMYK;
    reader.Props.Flags.Include(flBigEndian);
    reader.Props.StripRowCounts = {1, 2};
    TMemoryStream stream;
    EXPECT_FALSE(reader.ReadHeader(stream, 0));
    EXPECT_EQ(reader.Props.PixelWidth, 0);
    EXPECT_EQ(reader.Props.ColorModel, clrUnknown);
    EXPECT_EQ(reader.Props.CompressionKind, ckUnknown);
    EXPECT_EQ(reader.Props.Flags, TImageFlags{});
    EXPECT_TRUE(reader.Props.StripRowCounts.empty());
    EXPECT_FLOAT_EQ(reader.Props.GammaValue, 1.0f);
}

TEST(ReaderBase, AssigningAReaderCopiesItsDescriptionAlong)
{
    TTestReader loaded;
    loaded.Props.PixelWidth = 3;
    loaded.Props.JpegTableData = {9, 8};
    // Width() belongs to the bitmap and Props.PixelWidth to the description. They are set
    // separately, so both have to be seen arriving in the copy.
    loaded.SetSize(3, 1);
    TTestReader copy;
    copy.Assign(loaded);
    EXPECT_EQ(copy.Props.PixelWidth, 3);
    EXPECT_EQ(copy.Props.JpegTableData, (std::vector<uint8_t>{9, 8}));
    EXPECT_EQ(copy.Width(), 3);

    TBitmap plain;
    plain.SetSize(5, 5);
    // A plain bitmap has no description to give: the width becomes 5 while Props keeps the 3 from
    // before.
    copy.Assign(plain);
    EXPECT_EQ(copy.Props.PixelWidth, 3);
    EXPECT_EQ(copy.Width(), 5);
}

TEST(ReaderBase, LoadErrorsCarryTheFormattedMessage)
{
    try {
        DOzeriduZoDezazov::RaiseLoadError(SUnsupportedFeature, {SCompressionScheme, "TIF/TIFF"});
        FAIL();
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message(), "Cannot load image. The compression scheme is not supported for TIF/TIFF files.");
    }
    EXPECT_THROW(DOzeriduZoDezazov::RaiseLoadError("plain"), EInvalidGraphic);
}

TEST(ReaderBaseHelpers, SwapBytes)
{
    uint16_t words[] = {0x1234, 0xFF00};
    // The count is in elements, not bytes: 2 words are 4 bytes.
    DOzeriduZoDezazov::SwapBytes16Array(words, 2);
    EXPECT_EQ(words[0], 0x3412);
    EXPECT_EQ(words[1], 0x00FF);
    uint32_t longs[] = {0x11223344};
    DOzeriduZoDezazov::SwapBytes32Array(longs, 1);
    EXPECT_EQ(longs[0], 0x44332211u);
    EXPECT_EQ(DOzeriduZoDezazov::SwapBytes32(0xA1B2C3D4), 0xD4C3B2A1u);
}

TEST(ReaderBaseHelpers, UndoHorizontalDifferenceSumsEachChannelModulo256)
{
    std::vector<uint8_t> gray = {10, 1, 2, 250, 77};
    // The count is the number of pixels after the first, which stays as the starting value: 10, 10
    // + 1 = 11, 11 + 2 = 13, then 13 + 250 = 263, stored as 7.
    DOzeriduZoDezazov::UndoHorizontalDifference8<1>(gray.data(), 3);
    EXPECT_EQ(gray, (std::vector<uint8_t>{10, 11, 13, 7, 77}));  // the fifth byte is beyond Count

    std::vector<uint8_t> rgb = {1, 2, 3, 10, 20, 30, 255, 1, 1};
    // Each channel has its own sum. The first runs 1, 11, then 11 + 255 = 266, stored as 10. The
    // buffer must hold one pixel more than the count.
    DOzeriduZoDezazov::UndoHorizontalDifference8<3>(rgb.data(), 2);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{1, 2, 3, 11, 22, 33, 10, 23, 34}));

    std::vector<uint8_t> rgba = {1, 2, 3, 4, 1, 1, 1, 1};
    DOzeriduZoDezazov::UndoHorizontalDifference8<4>(rgba.data(), 0);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{1, 2, 3, 4, 1, 1, 1, 1}));
    DOzeriduZoDezazov::UndoHorizontalDifference8<4>(rgba.data(), 1);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{1, 2, 3, 4, 2, 3, 4, 5}));
}

TEST(ReaderBaseHelpers, UpsampleChromaDoublesInPlace)
{
    // A 2 x 2 plane in a 4 x 4 buffer.
    std::vector<uint8_t> plane = {10, 20, 0, 0, 30, 41, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The buffer must already have room for the doubled size, with rows at the final distance of
    // 4. Halves round up, so 30 and 41 give 36; the middle 25 is the sum of all four samples, 101,
    // over 4. The last column and row repeat their neighbours.
    DOzeriduZoDezazov::UpsampleChroma2x(2, 2, 4, plane.data());
    EXPECT_EQ(plane, (std::vector<uint8_t>{10, 15, 20, 20,   //
                                           20, 25, 31, 31,   //
                                           30, 36, 41, 41,   //
                                           30, 36, 41, 41}));

    // One byte wide: two equal columns; the last row repeats the one above.
    std::vector<uint8_t> tall = {7, 0, 9, 0, 0, 0, 0, 0};
    DOzeriduZoDezazov::UpsampleChroma2x(1, 2, 2, tall.data());
    EXPECT_EQ(tall, (std::vector<uint8_t>{7, 7, 8, 8, 9, 9, 9, 9}));

    std::vector<uint8_t> row = {4, 8, 0, 0, 0, 0, 0, 0};  // one row high
    DOzeriduZoDezazov::UpsampleChroma2x(2, 1, 4, row.data());
    EXPECT_EQ(row, (std::vector<uint8_t>{4, 6, 8, 8, 4, 6, 8, 8}));
}

TEST(ReaderBase, ProgressPercentRoundsLikeMultiplyDivide)
{
    EXPECT_EQ(MulDivRound(1, 100, 3), 33);
    EXPECT_EQ(MulDivRound(2, 100, 3), 67);
    // 12.5 is a tie and rounds up.
    EXPECT_EQ(MulDivRound(1, 100, 8), 13);
}

}  // namespace
