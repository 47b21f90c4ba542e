/*
 * Tests TBitmap and the canvas that draws on it: row storage, size limits, saved bytes, pixel
 * format conversion, copying, and transparency by colour or by alpha. Many tests write pixels
 * straight into scan lines or through WriteRowBGRA and read them back as colours, so writing and
 * reading check each other. Stored pixels run blue, green, red, while RGBColor takes red first.
 * Rows are numbered from the top but stored from the bottom, which shows in the addresses and in
 * the file layout.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace {

std::vector<uint8_t> SavedBytes(TBitmap& bitmap)
{
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    return stream.Data();
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Lowest byte first. The top byte is cast before the shift because 128 or more shifted by 24
    // does not fit in an int. The caller must make sure that offset + 3 lies inside bytes.
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) | (uint32_t(bytes[offset + 3]) << 24);
}

void SetPixel24(TBitmap& bitmap, int x, int y, uint8_t b, uint8_t g, uint8_t r)
{
    // Fits 24-bit bitmaps only, at three bytes a pixel. ScanLine checks y; x must be below the
    // width, or the write lands in filler or another row.
    uint8_t* row = bitmap.ScanLine(y);
    row[3 * x] = b;
    row[3 * x + 1] = g;
    row[3 * x + 2] = r;
}

TEST(Bitmap, NewPixelsAreWhiteAndResizingKeepsTheRest)
{
    TBitmap bitmap;
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    EXPECT_EQ(bitmap.PixelColor(2, 1), clWhite);
    SetPixel24(bitmap, 0, 0, 1, 2, 3);
    bitmap.SetSize(5, 4);
    EXPECT_EQ(bitmap.PixelColor(0, 0), RGBColor(3, 2, 1));
    EXPECT_EQ(bitmap.PixelColor(4, 3), clWhite);
    // Five pixels take 15 bytes and rows are filled to a multiple of 4, so byte 15 is the one
    // filler byte. It has to be 0 even though new pixels are white.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(bitmap.ScanLine(y)[15], 0) << "row " << y << " filler byte";
}

TEST(Bitmap, GivesItsPixelsAwayOnlyWhenDrawingWouldCopyThem)
{
    TBitmap opaque;
    opaque.SetSize(2, 1);
    SetPixel24(opaque, 1, 0, 1, 2, 3);
    TBitmap target;
    // The target starts with another format and size to show that it takes over the giver's format
    // and width along with the pixels.
    target.SetPixelFormat(pf8bit);
    target.SetSize(7, 7);
    ASSERT_TRUE(opaque.GiveOpaquePixels(target));
    EXPECT_TRUE(opaque.Empty());
    EXPECT_EQ(target.PixelFormat(), pf24bit);
    EXPECT_EQ(target.Width(), 2);
    EXPECT_EQ(target.PixelColor(1, 0), RGBColor(3, 2, 1));

    TBitmap keyed;
    keyed.SetSize(2, 1);
    keyed.SetTransparent(true);
    TBitmap indexed;
    indexed.SetPixelFormat(pf8bit);
    indexed.SetSize(2, 1);
    // A bitmap with a transparent colour and an indexed one both refuse. A refusal must leave both
    // sides alone: the giver keeps its width and the receiver stays empty.
    for (TBitmap* kept : {&keyed, &indexed}) {
        TBitmap untouched;
        EXPECT_FALSE(kept->GiveOpaquePixels(untouched));
        EXPECT_EQ(kept->Width(), 2);
        EXPECT_TRUE(untouched.Empty());
    }
}

TEST(Bitmap, RowsAreStoredBottomUpAndScanLineChecksItsIndex)
{
    TBitmap bitmap;
    bitmap.SetSize(2, 3);
    // Two pixels take 6 bytes, filled to 8. The distance is negative because each row down the
    // picture lies 8 bytes lower in memory, which puts the last row, 2, at Bits().
    EXPECT_EQ(bitmap.RowDistance(), -8);
    EXPECT_EQ(bitmap.ScanLine(1) - bitmap.ScanLine(0), -8);
    EXPECT_EQ(bitmap.ScanLine(2), bitmap.Bits());
    EXPECT_THROW(bitmap.ScanLine(3), EInvalidGraphic);
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphic);
}

TEST(Bitmap, SizesBeyondTheLimitFailWithAMessage)
{
    TBitmap bitmap;
    EXPECT_THROW(bitmap.SetSize(100000, 100000), EOutOfMemory);
    EXPECT_THROW(bitmap.SetSize(-1, 5), EInvalidGraphic);
    // Neither failed call may leave a half-set size behind.
    EXPECT_TRUE(bitmap.Empty());
    // The same check without allocating: the largest 24-bit size passes.
    EXPECT_THROW(TBitmap::CheckSizeFits(100000, 100000, pf24bit), EOutOfMemory);
    // A row of 20000 pixels takes 60000 bytes. With 35000 rows that makes 2,100,000,000 bytes,
    // which passes; with 36000 it makes 2,160,000,000, which is too much.
    EXPECT_NO_THROW(TBitmap::CheckSizeFits(20000, 35000, pf24bit));
    EXPECT_THROW(TBitmap::CheckSizeFits(20000, 36000, pf24bit), EOutOfMemory);
}

// The file layout of 24-bit output: header fields, then bottom-up rows filled
// with zero bytes to a multiple of 4.
TEST(BitmapFileOutput, SmallBitmapsHaveExactBytes)
{
    struct Case {
        int Width, Height;
        size_t FileSize, RowSize;
    };
    // The file size is 54 header bytes plus the row size times the height. For 5 x 3, 15 bytes a
    // row are filled to 16, giving 54 + 48 = 102. The four widths leave 1, 2, 0 and 1 filler
    // bytes.
    for (const Case& c : {Case{1, 1, 58, 4}, Case{2, 2, 70, 8}, Case{4, 1, 66, 12}, Case{5, 3, 102, 16}}) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        TBitmap bitmap;
        bitmap.SetSize(c.Width, c.Height);
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x)
                SetPixel24(bitmap, x, y, uint8_t(x), uint8_t(y), 200);
        const std::vector<uint8_t> bytes = SavedBytes(bitmap);
        // One byte is enough for the file size because the cases stay below 256. The 54 is where
        // the pixels start, and the 40 is the size of the second header.
        const std::vector<uint8_t> header = {'B', 'M', uint8_t(c.FileSize), 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
        // The checks below index into bytes, so a wrong length has to end the test here.
        ASSERT_EQ(bytes.size(), c.FileSize);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18), header);
        EXPECT_EQ(U32At(bytes, 18), uint32_t(c.Width));
        EXPECT_EQ(U32At(bytes, 22), uint32_t(c.Height));
        // Two 16-bit fields are read as one number: 1 plane in the low half, 24 bits in the high
        // half.
        EXPECT_EQ(U32At(bytes, 26), 1u | (24u << 16));  // planes, bits per pixel
        EXPECT_EQ(U32At(bytes, 30), 0u);
        EXPECT_EQ(U32At(bytes, 34), c.RowSize * c.Height);
        for (size_t offset = 38; offset < 54; offset += 4)
            EXPECT_EQ(U32At(bytes, offset), 0u);
        for (int fileRow = 0; fileRow < c.Height; ++fileRow) {
            const size_t start = 54 + fileRow * c.RowSize;
            // The file starts with the bottom row: with height 3, file row 0 is image row 2.
            const int imageRow = c.Height - 1 - fileRow;
            for (int x = 0; x < c.Width; ++x) {
                EXPECT_EQ(bytes[start + 3 * x], x);
                EXPECT_EQ(bytes[start + 3 * x + 1], imageRow);
                EXPECT_EQ(bytes[start + 3 * x + 2], 200);
            }
            for (size_t filler = 3 * c.Width; filler < c.RowSize; ++filler)
                EXPECT_EQ(bytes[start + filler], 0) << "filler byte " << filler;
        }
    }
}

TEST(BitmapFileOutput, EmptyBitmapWritesNothing)
{
    TBitmap bitmap;
    // One zero side is enough to make the bitmap empty, and then not even the headers are written.
    bitmap.SetSize(0, 7);
    EXPECT_TRUE(SavedBytes(bitmap).empty());
}

TEST(BitmapPixelFormat, ConversionKeepsColoursThePaletteHolds)
{
    TBitmap bitmap;
    bitmap.SetSize(3, 1);
    SetPixel24(bitmap, 0, 0, 0, 0, 255);    // red
    SetPixel24(bitmap, 1, 0, 0, 0, 0);      // black
    SetPixel24(bitmap, 2, 0, 250, 250, 250);  // near white
    // Sixteen colours hold red and black exactly, but 250, 250, 250 moves to the nearest, white.
    // Going back to 24 bits does not restore it.
    bitmap.SetPixelFormat(pf4bit);
    EXPECT_EQ(bitmap.PixelFormat(), pf4bit);
    // Three pixels of 4 bits need 2 bytes, filled to 4.
    EXPECT_EQ(bitmap.RowSize(), 4u);
    bitmap.SetPixelFormat(pf24bit);
    EXPECT_EQ(bitmap.PixelColor(0, 0), clRed);
    EXPECT_EQ(bitmap.PixelColor(1, 0), clBlack);
    EXPECT_EQ(bitmap.PixelColor(2, 0), clWhite);
    EXPECT_THROW(bitmap.SetPixelFormat(pfCustom), EInvalidGraphic);
}

TEST(BitmapPixelFormat, PackedFormatsReadBackTheirColours)
{
    struct Case {
        TPixelFormat Format;
        TColor In, Out;
    };
    // The colours are chosen to survive each format. 8 is one step of a 5-bit channel and 4 one
    // step of the 6-bit green, so both come back unchanged. One bit has no grey, so 200 becomes
    // white.
    const Case cases[] = {
        {pf1bit, RGBColor(200, 200, 200), clWhite}, {pf8bit, RGBColor(51, 102, 153), RGBColor(51, 102, 153)},
        {pf15bit, RGBColor(255, 8, 0), RGBColor(255, 8, 0)}, {pf16bit, RGBColor(0, 4, 255), RGBColor(0, 4, 255)},
        {pf32bit, RGBColor(1, 2, 3), RGBColor(1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Format));
        TBitmap bitmap;
        bitmap.SetPixelFormat(c.Format);
        // At 1 bit a pixel, column 8 is the first one in the second byte, so reading it also tests
        // stepping from byte to byte.
        bitmap.SetSize(9, 2);
        EXPECT_EQ(bitmap.PixelColor(8, 1), clWhite);
        std::vector<TBGRA> row(9, TBGRA{BlueOf(c.In), GreenOf(c.In), RedOf(c.In), 255});
        bitmap.WriteRowBGRA(1, row.data());
        EXPECT_EQ(bitmap.PixelColor(8, 1), c.Out);
        // Row 0 was not written and must still be white.
        EXPECT_EQ(bitmap.PixelColor(8, 0), clWhite);
    }
}

TEST(BitmapAssign, CopiesPixelsPaletteAndTransparency)
{
    TBitmap source;
    source.SetPixelFormat(pf8bit);
    source.SetPalette({{10, 20, 30, 0}, {40, 50, 60, 0}});
    source.SetSize(2, 2);
    // In an 8-bit bitmap the stored byte is a palette index: 1 selects the entry 40, 50, 60.
    source.ScanLine(0)[1] = 1;
    source.SetTransparentColor(RGBColor(40, 50, 60));
    source.SetTransparent(true);
    TBitmap copy;
    copy.Assign(source);
    // Changing the source after the copy shows that the copy has pixels of its own: it still reads
    // index 1 below.
    source.ScanLine(0)[1] = 0;
    EXPECT_EQ(copy.PixelFormat(), pf8bit);
    EXPECT_EQ(copy.PixelColor(1, 0), RGBColor(40, 50, 60));
    EXPECT_TRUE(copy.Transparent());
    EXPECT_EQ(copy.TransparentColor(), RGBColor(40, 50, 60));
}

TEST(BitmapTransparency, AutomaticColourIsTheBottomLeftPixel)
{
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    // No transparent colour is set here. Row 1 is the bottom one of two, so this green pixel
    // supplies it.
    SetPixel24(bitmap, 0, 1, 0, 255, 0);
    EXPECT_EQ(bitmap.TransparentColor(), RGBColor(0, 255, 0));
}

TEST(Canvas, DrawLeavesTransparentPixelsShowingAndClips)
{
    TBitmap picture;
    picture.SetSize(2, 1);
    SetPixel24(picture, 0, 0, 0, 0, 255);  // red: the transparent colour
    SetPixel24(picture, 1, 0, 255, 0, 0);  // blue
    picture.SetTransparentColor(clRed);
    picture.SetTransparent(true);

    TBitmap target;
    target.SetSize(3, 1);
    // Drawn one column in, red falls on column 1 and blue on column 2. Red is the transparent
    // colour, so column 1 keeps the target's white.
    target.Canvas().Draw(1, 0, picture);
    EXPECT_EQ(target.PixelColor(0, 0), clWhite);
    EXPECT_EQ(target.PixelColor(1, 0), clWhite);
    EXPECT_EQ(target.PixelColor(2, 0), RGBColor(0, 0, 255));
}

TEST(Canvas, StretchDrawScalesByNearestPixel)
{
    TBitmap picture;
    picture.SetSize(2, 1);
    SetPixel24(picture, 0, 0, 0, 0, 255);
    SetPixel24(picture, 1, 0, 255, 0, 0);
    TBitmap target;
    target.SetSize(4, 2);
    // Twice the size both ways, so each source pixel fills two columns and both rows are alike,
    // with no blended colour between red and blue.
    target.Canvas().StretchDraw({0, 0, 4, 2}, picture);
    const TColor expected[] = {clRed, clRed, RGBColor(0, 0, 255), RGBColor(0, 0, 255)};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target.PixelColor(x, y), expected[x]) << x << "," << y;
}

// A 32-bit bitmap with alpha, all of it one blue-green-red-alpha pixel.
void MakeAlphaBitmap(TBitmap& bitmap, int width, int height, TBGRA pixel)
{
    // The format has to come first, because a 24-bit bitmap refuses afDefined.
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetAlphaFormat(afDefined);
    bitmap.SetSize(width, height);
    const std::vector<TBGRA> row(static_cast<size_t>(width), pixel);
    for (int y = 0; y < height; ++y)
        bitmap.WriteRowBGRA(y, row.data());
}

TBGRA PixelAt(const TBitmap& bitmap, int x, int y)
{
    // ReadRowBGRA delivers a full row, so the buffer needs the bitmap's width even when one pixel
    // is wanted.
    std::vector<TBGRA> row(static_cast<size_t>(bitmap.Width()));
    bitmap.ReadRowBGRA(y, row.data());
    return row[static_cast<size_t>(x)];
}

TEST(Canvas, DrawingOntoABitmapWithAlphaComposesCoverage)
{
    struct Case {
        const char* Name;
        TBGRA Over, Under, Expected;
    };
    // Colours are stored unmultiplied by alpha. For half over half, coverage is 128 + 128 * 127 /
    // 255, about 192. Red has 128 of it and blue about 64, so red is 255 * 128 / 192 = 170 and
    // blue 85.
    const Case cases[] = {
        {"onto nothing the pixel arrives as it is", {10, 20, 30, 128}, {0, 0, 0, 0}, {10, 20, 30, 128}},
        {"opaque covers", {10, 20, 30, 255}, {200, 200, 200, 77}, {10, 20, 30, 255}},
        {"nothing over leaves it", {10, 20, 30, 0}, {200, 100, 50, 77}, {200, 100, 50, 77}},
        // Half over opaque white: the blend drawing on white gives too.
        {"half over opaque", {0, 0, 0, 128}, {255, 255, 255, 255}, {127, 127, 127, 255}},
        {"half over half", {0, 0, 255, 128}, {255, 0, 0, 128}, {85, 0, 170, 192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap picture, target;
        MakeAlphaBitmap(picture, 1, 1, c.Over);
        MakeAlphaBitmap(target, 1, 1, c.Under);
        target.Canvas().Draw(0, 0, picture);
        const TBGRA got = PixelAt(target, 0, 0);
        EXPECT_EQ((std::vector<int>{got.B, got.G, got.R, got.A}),
                  (std::vector<int>{c.Expected.B, c.Expected.G, c.Expected.R, c.Expected.A}));
        // Any alpha below 255 counts as showing through, even 0 and even over an empty target.
        EXPECT_EQ(target.Canvas().ShowedThrough(), c.Over.A != 255);
    }
}

TEST(Bitmap, AlphaIsReadOnlyWhereTheBitmapDefinesIt)
{
    TBitmap bitmap;
    MakeAlphaBitmap(bitmap, 2, 1, {1, 2, 3, 40});
    EXPECT_EQ(PixelAt(bitmap, 1, 0).A, 40);
    // Ignoring alpha changes how the fourth byte is read: the same pixel now counts as opaque.
    bitmap.SetAlphaFormat(afIgnored);
    EXPECT_EQ(PixelAt(bitmap, 1, 0).A, 255);  // the fourth byte is filler again
    bitmap.SetAlphaFormat(afDefined);
    // Clearing sets alpha to 0, where new pixels start out opaque white. As the last check shows,
    // it fails on a bitmap without alpha.
    bitmap.ClearToTransparent();
    EXPECT_EQ(PixelAt(bitmap, 0, 0).A, 0);
    // Leaving 32 bits leaves alpha behind; 24-bit bitmaps cannot take it.
    bitmap.SetPixelFormat(pf24bit);
    EXPECT_FALSE(bitmap.HasAlpha());
    EXPECT_THROW(bitmap.SetAlphaFormat(afDefined), EInvalidGraphic);
    EXPECT_THROW(bitmap.ClearToTransparent(), EInvalidGraphic);
}

}  // namespace
