/*
 * Checks how TBitmap32 manages its size and pixel memory, its notifications, its resampler and the
 * copying of other pictures into it. The tests build a raster on the stack, change it through its
 * public calls, then compare pixels as 0xAARRGGBB values, mostly through RasterPixels.
 * TNotifications hooks the raster's two events, so it has to be attached before the changes it
 * should count. TPaintedPicture stands for sources that can only be drawn, while TBitmap sources
 * cover the copying of stored pixels. Failures are provoked with a size too large to allocate, and
 * the raster must come out of them empty and ready for use.
 */
#include "resample/bitmap32.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "resample/kernel_resampler.h"
#include "resample/nearest_resampler.h"
#include "tests/resample/resample_test_support.h"

namespace {

// A picture that is not a bitmap: it paints its pixels through the canvas,
// as icons and the other picture kinds do.
class TPaintedPicture : public TGraphic {
    ZV_GRAPHIC_CLASS();

public:
    TPaintedPicture() = default;
    TPaintedPicture(int width, int height, std::vector<TBGRA> pixels)
        : FWidth(width), FHeight(height), FPixels(std::move(pixels))
    {
    }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void LoadFromStream(TStream&) override {}
    void SaveToStream(TStream&) override {}
    void Draw(TCanvas& canvas, const TRect& rect) const override
    {
        // Mutable, since Draw is const; the tests read it to tell whether Assign painted the
        // picture or skipped it.
        ++DrawCount;
        canvas.DrawPixels(TPixels(*this), rect);
    }

    mutable int DrawCount = 0;

private:
    // Nested so that it may read the picture's private fields. It holds only a reference, which is
    // enough because the source lives just for the DrawPixels call.
    class TPixels : public TPixelSource {
    public:
        explicit TPixels(const TPaintedPicture& picture) : FPicture(picture) {}
        int Width() const override { return FPicture.FWidth; }
        int Height() const override { return FPicture.FHeight; }
        void ReadRow(int y, TBGRA* row) const override
        {
            // Row y starts at y * width, so with width 3 row 1 starts at entry 3. The cast makes
            // the product ptrdiff_t, as a large picture would overflow int. FPixels must hold
            // width * height entries; nothing here checks it.
            std::copy_n(FPicture.FPixels.begin() + static_cast<ptrdiff_t>(y) * FPicture.FWidth, FPicture.FWidth,
                        row);
        }

    private:
        const TPaintedPicture& FPicture;
    };

    int FWidth = 0;
    int FHeight = 0;
    std::vector<TBGRA> FPixels;
};

ZV_DEFINE_GRAPHIC_CLASS(TPaintedPicture, TGraphic, nullptr)

std::vector<TColor32> RasterPixels(const TBitmap32& raster)
{
    std::vector<TColor32> pixels;
    // Goes through RowAddress row by row, so the list is top-down and left to right; a raster of
    // height 0 gives an empty list without asking for an address.
    for (int y = 0; y < raster.Height(); ++y)
        pixels.insert(pixels.end(), raster.RowAddress(y), raster.RowAddress(y) + raster.Width());
    return pixels;
}

// Counts the notifications of a raster.
struct TNotifications {
    // Both handlers capture this object's address, so it must stay in place for as long as the
    // raster may notify.
    explicit TNotifications(TBitmap32& raster)
    {
        raster.OnChange = [this](TNotifiablePersistent&) { ++Changes; };
        raster.OnResize = [this](TNotifiablePersistent&) { ++Resizes; };
    }
    int Changes = 0;
    int Resizes = 0;
};

// --- Size and pixel memory -------------------------------------------------

TEST(Bitmap32, NegativeSizesCountAsZeroAndAZeroSideLeavesNoPixels)
{
    struct Case {
        // A negative side becomes 0 on its own and the other side is kept: -5 x 10 gives 0 x 10,
        // which is empty but still 10 high.
        int Width, Height, ExpectedWidth, ExpectedHeight;
        bool Empty;
    };
    const Case cases[] = {
        {-5, 10, 0, 10, true}, {4, -1, 4, 0, true}, {0, 0, 0, 0, true}, {3, 2, 3, 2, false},
    };
    for (const Case& c : cases) {
        TBitmap32 raster;
        // Starting from 7 x 7 makes every case a real change; setting the size a raster already
        // has returns false, as the next test shows.
        raster.SetDimensions(7, 7);
        EXPECT_TRUE(raster.SetDimensions(c.Width, c.Height));
        EXPECT_EQ(raster.Width(), c.ExpectedWidth);
        EXPECT_EQ(raster.Height(), c.ExpectedHeight);
        EXPECT_EQ(raster.IsEmpty(), c.Empty) << c.Width << " x " << c.Height;
        EXPECT_EQ(raster.ClipRect(), (TRect{0, 0, c.ExpectedWidth, c.ExpectedHeight}));
    }
}

TEST(Bitmap32, TheSameSizeKeepsThePixelsAndANewSizeStartsAtZero)
{
    TBitmap32 raster;
    TNotifications notifications(raster);
    raster.SetDimensions(2, 2);
    *raster.PixelAddress(1, 1) = 0x12345678;
    EXPECT_FALSE(raster.SetDimensions(2, 2));
    EXPECT_EQ(*raster.PixelAddress(1, 1), 0x12345678u);
    // Still one of each: the first SetDimensions raised both, while the write through the pixel
    // address and the repeated size raised none.
    EXPECT_EQ(notifications.Changes, 1);
    EXPECT_EQ(notifications.Resizes, 1);

    EXPECT_TRUE(raster.SetDimensions(3, 2));
    EXPECT_EQ(RasterPixels(raster), std::vector<TColor32>(6, 0));
    EXPECT_EQ(notifications.Changes, 2);
    EXPECT_EQ(notifications.Resizes, 2);
}

TEST(Bitmap32, RowsFollowEachOtherTopDownWithoutGaps)
{
    TBitmap32 raster;
    raster.SetDimensions(3, 2);
    EXPECT_EQ(raster.RowAddress(1), raster.RowAddress(0) + 3);
    // Column 2 of row 1 lies at 1 * 3 + 2 = 5 pixels from the start.
    EXPECT_EQ(raster.PixelAddress(2, 1), raster.RowAddress(0) + 5);
}

TEST(Bitmap32, AFailedAllocationLeavesAnEmptyRaster)
{
    TBitmap32 raster;
    raster.SetDimensions(3, 3);
    // A try block instead of EXPECT_THROW, because the message is checked too. At 4 bytes a pixel
    // the size asks for 40,000,000,000 bytes. The former 3 x 3 pixels are not kept after the
    // failure.
    try {
        raster.SetDimensions(100000, 100000);
        FAIL() << "no failure";
    } catch (const EOutOfMemory& error) {
        EXPECT_STREQ(error.what(), "Can't allocate the DIB handle");
    }
    EXPECT_TRUE(raster.IsEmpty());
    EXPECT_EQ(raster.Width(), 0);
    EXPECT_EQ(raster.Height(), 0);
    EXPECT_EQ(raster.ClipRect(), TRect{});
}

TEST(Bitmap32, ResetAlphaKeepsTheColour)
{
    TBitmap32 raster;
    raster.SetDimensions(2, 1);
    *raster.PixelAddress(0, 0) = 0x12345678;
    *raster.PixelAddress(1, 0) = 0x00ABCDEF;
    raster.ResetAlpha();
    // Without an argument the alpha becomes 255, whatever it was before: 0x12 and 0x00 both turn
    // into 0xFF.
    EXPECT_EQ(RasterPixels(raster), (std::vector<TColor32>{0xFF345678, 0xFFABCDEF}));
    raster.ResetAlpha(7);
    EXPECT_EQ(RasterPixels(raster), (std::vector<TColor32>{0x07345678, 0x07ABCDEF}));
}

// --- Updates and the resampler -----------------------------------------------

TEST(Bitmap32, ChangesWaitForTheUpdateAndEndUpdateMustBePaired)
{
    TBitmap32 raster;
    TNotifications notifications(raster);
    raster.BeginUpdate();
    raster.SetDimensions(2, 2);
    raster.ResetAlpha();
    EXPECT_EQ(notifications.Changes, 0);
    raster.EndUpdate();
    raster.Changed();
    // EndUpdate and Changed together give one notification; the two changes made during the update
    // do not add their own.
    EXPECT_EQ(notifications.Changes, 1);

    try {
        raster.EndUpdate();
        FAIL() << "no failure";
    } catch (const EInvalidOperation& error) {
        EXPECT_STREQ(error.what(), "Unpaired TThreadPersistent.EndUpdate");
    }
    // The refused call must not take the count to -1, or the next BeginUpdate would only bring it
    // back to 0 and hold nothing back.
    EXPECT_EQ(raster.UpdateCount(), 0);
}

// Tells when it is released.
class TWatchedResampler : public TNearestResampler {
public:
    // The flag is kept by reference and written in the destructor, so it must outlive the
    // resampler.
    TWatchedResampler(TBitmap32& raster, bool& released) : TNearestResampler(raster), FReleased(released) {}
    ~TWatchedResampler() override { FReleased = true; }

private:
    bool& FReleased;
};

TEST(Bitmap32, OwnsOneResamplerAtATime)
{
    TBitmap32 raster;
    EXPECT_NE(dynamic_cast<TNearestResampler*>(&raster.Resampler()), nullptr);

    bool firstReleased = false;
    raster.SetResampler(std::make_unique<TWatchedResampler>(raster, firstReleased));
    TCustomResampler* first = &raster.Resampler();
    // Null is ignored: the current resampler stays attached and alive, so a raster is never left
    // without one.
    raster.SetResampler(nullptr);
    EXPECT_EQ(&raster.Resampler(), first);
    EXPECT_FALSE(firstReleased);

    // Attaching another resampler destroys the previous one at once, so the pointer in first must
    // not be followed from here on.
    TKernelResampler& kernelResampler = AttachKernelResampler(raster, std::make_unique<TLanczosKernel>());
    EXPECT_TRUE(firstReleased);
    EXPECT_EQ(&raster.Resampler(), &kernelResampler);
}

// --- Assign ------------------------------------------------------------------

TEST(Bitmap32, AssignsA24BitBitmapOpaque)
{
    TBitmap bitmap;
    FillRandomBitmap(bitmap, 3, 2, 7);
    TBitmap32 raster;
    raster.Assign(&bitmap);
    ASSERT_EQ(raster.Width(), 3);
    ASSERT_EQ(raster.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // A 24-bit row stores blue, green, red in 3 bytes a pixel, so pixel 2 starts at byte 6
            // and the bytes are passed to Color32 in reverse.
            const uint8_t* stored = bitmap.ScanLine(y) + 3 * x;
            EXPECT_EQ(*raster.PixelAddress(x, y), Color32(stored[2], stored[1], stored[0])) << x << "," << y;
        }
}

TEST(Bitmap32, AssignsEveryPixelFormatAsThePlatformShowsIt)
{
    const TPalette palette = {{10, 20, 30, 0}, {200, 100, 50, 0}, {0, 255, 0, 0}, {7, 7, 7, 0}};
    for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit}) {
        TBitmap bitmap;
        // Nine columns do not fit one byte at 1 bit a pixel, so the unpacking has to cross into a
        // second byte.
        FillRandomBitmap(bitmap, 9, 3, 11);
        bitmap.SetPixelFormat(format);
        if (IsIndexed(format)) {
            // Every index points at one of our entries, so the colours show
            // that the palette is looked up.
            bitmap.SetPalette(palette);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 9; ++x)
                    SetPackedIndex(bitmap.ScanLine(y), x, BitsPerPixel(format), uint8_t((x + y) % 2 + 2 * (x % 2)));
        }
        TBitmap32 raster;
        raster.Assign(&bitmap);
        std::vector<TBGRA> row(9);
        for (int y = 0; y < 3; ++y) {
            bitmap.ReadRowBGRA(y, row.data());
            for (int x = 0; x < 9; ++x) {
                TColor32 expected = Color32(row[size_t(x)].R, row[size_t(x)].G, row[size_t(x)].B);
                if (IsIndexed(format)) {
                    // The index is read back from the row rather than computed again, so the
                    // expectation follows what the format could really store.
                    const TPaletteEntry& entry = palette[GetPackedIndex(bitmap.ScanLine(y), x, BitsPerPixel(format))];
                    expected = Color32(entry.Red, entry.Green, entry.Blue);
                }
                ASSERT_EQ(*raster.PixelAddress(x, y), expected) << "format " << format << " at " << x << "," << y;
            }
        }
    }
}

TEST(Bitmap32, A32BitBitmapKeepsItsAlpha)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(3, 1);
    const uint8_t stored[] = {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255};
    std::copy(std::begin(stored), std::end(stored), bitmap.ScanLine(0));
    TBitmap32 raster;
    raster.Assign(&bitmap);
    // Bytes are blue, green, red, alpha: 4, 5, 6, 128 becomes 0x80060504. The first pixel keeps
    // its colour although its alpha is 0.
    EXPECT_EQ(RasterPixels(raster), (std::vector<TColor32>{0x00030201, 0x80060504, 0xFF090807}));
}

TEST(Bitmap32, TheTransparentColourOfAMarkedBitmapBecomesSeeThrough)
{
    // Red and green on top, green and red below: the bottom-left pixel, the
    // automatic key, is green.
    const TColor32 red = 0xFFFF0000, green = 0xFF00FF00, clearRed = 0x00FF0000, clearGreen = 0x0000FF00;
    struct Case {
        const char* Name;
        bool Marked;
        bool RedKey;
        std::vector<TColor32> Expected;
    };
    // Only the alpha of matching pixels drops to 0; their colour stays, so keyed red is 0x00FF0000
    // and not plain zero.
    const Case cases[] = {
        {"red key", true, true, {clearRed, green, green, clearRed}},
        {"automatic key", true, false, {red, clearGreen, clearGreen, red}},
        {"not marked", false, true, {red, green, green, red}},
    };
    for (const Case& c : cases) {
        TBitmap bitmap;
        bitmap.SetSize(2, 2);
        const TBGRA top[] = {{0, 0, 255, 255}, {0, 255, 0, 255}};
        const TBGRA bottom[] = {{0, 255, 0, 255}, {0, 0, 255, 255}};
        bitmap.WriteRowBGRA(0, top);
        bitmap.WriteRowBGRA(1, bottom);
        if (c.RedKey)
            bitmap.SetTransparentColor(clRed);
        // Set after the key, so the unmarked case has a key colour and still must stay opaque.
        bitmap.SetTransparent(c.Marked);

        TBitmap32 raster;
        raster.Assign(&bitmap);
        EXPECT_EQ(RasterPixels(raster), c.Expected) << c.Name;
    }
}

TEST(Bitmap32, OtherPicturesAreDrawnOntoBlackAndMadeOpaque)
{
    // Opaque blue, see-through, half-covering white.
    TPaintedPicture picture(3, 1, {{255, 0, 0, 255}, {9, 9, 9, 0}, {255, 255, 255, 128}});
    TBitmap32 raster;
    raster.Assign(&picture);
    EXPECT_EQ(picture.DrawCount, 1);
    // White at alpha 128 over black gives 255 * 128 / 255 = 128, hence 0x80 in each channel. The
    // see-through pixel's 9, 9, 9 leaves no trace, and the result is opaque throughout.
    EXPECT_EQ(RasterPixels(raster), (std::vector<TColor32>{0xFF0000FF, 0xFF000000, 0xFF808080}));
}

TEST(Bitmap32, AnEmptyPictureOrNoneLeavesNoPixels)
{
    TBitmap32 raster;
    raster.SetDimensions(4, 4);
    TPaintedPicture noColumns(0, 5, {});
    raster.Assign(&noColumns);
    EXPECT_TRUE(raster.IsEmpty());
    // The height is taken over even though a width of 0 leaves nothing to draw; a null source, in
    // contrast, clears both sides.
    EXPECT_EQ(raster.Height(), 5);
    EXPECT_EQ(noColumns.DrawCount, 0);

    raster.Assign(nullptr);
    EXPECT_EQ(raster.Width(), 0);
    EXPECT_EQ(raster.Height(), 0);
}

TEST(Bitmap32, AssignTellsOfItsChangeOnceAlsoWhenItFails)
{
    TBitmap bitmap;
    FillRandomBitmap(bitmap, 2, 2, 3);
    TBitmap32 raster;
    TNotifications notifications(raster);
    raster.Assign(&bitmap);
    // Assign both resizes the raster and fills it, yet listeners hear of it once.
    EXPECT_EQ(notifications.Changes, 1);

    // Claims a size without having pixels, so the allocation must fail before a row is read.
    TPaintedPicture huge(100000, 100000, {});
    EXPECT_THROW(raster.Assign(&huge), EOutOfMemory);
    EXPECT_EQ(notifications.Changes, 2);
    // The update opened for the assignment has to be closed on the failing path too; a count left
    // above 0 would hold back later notifications.
    EXPECT_EQ(raster.UpdateCount(), 0);
    EXPECT_TRUE(raster.IsEmpty());
}

}  // namespace
