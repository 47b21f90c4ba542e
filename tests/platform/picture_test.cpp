/*
 * Exercises the list that maps file extensions to graphic classes, and the picture that uses it to
 * load a file or holds a graphic it is given. The list is shared by the whole process, so each
 * test that registers classes withdraws them before it ends. The first test depends on that, as it
 * expects an empty list.
 */
#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "tests/test_files.h"

namespace {

// A picture class of the tests' own, derived from the bitmap.
class TTestBitmap : public TBitmap {
    ZV_GRAPHIC_CLASS();
};
ZV_DEFINE_GRAPHIC_CLASS(TTestBitmap, TBitmap, nullptr)

class TTestGraphic : public TBitmap {
    ZV_GRAPHIC_CLASS();
};
ZV_DEFINE_GRAPHIC_CLASS(TTestGraphic, TBitmap, nullptr)

// The start-up registrations fill the list; these tests run without them.
TEST(PictureRegistry, KnowsNoExtensionUntilOneIsRegistered)
{
    EXPECT_EQ(TPicture::ClassForExtension("bmp"), nullptr);
    EXPECT_EQ(TPicture::ClassForExtension(""), nullptr);
    EXPECT_TRUE(TPicture::FileFormats().empty());
}

TEST(PictureRegistry, MostRecentRegistrationWinsAndWithdrawalTakesDerivedClasses)
{
    // Extensions compare without regard to case, so "TST" and "tst" compete for the same lookup.
    // The older entry is kept behind the newer one and is found again once the newer class is
    // withdrawn.
    TPicture::RegisterFileFormat("bmp", "Bitmaps", TBitmap::StaticClass());
    TPicture::RegisterFileFormat("TST", "first", TTestBitmap::StaticClass());
    TPicture::RegisterFileFormat("tst", "second", TTestGraphic::StaticClass());
    TPicture::RegisterFileFormat("other", "other", TTestGraphic::StaticClass());
    EXPECT_EQ(TPicture::ClassForExtension("Tst"), TTestGraphic::StaticClass());

    TPicture::UnregisterGraphicClass(TTestGraphic::StaticClass());
    EXPECT_EQ(TPicture::ClassForExtension("tst"), TTestBitmap::StaticClass());
    EXPECT_EQ(TPicture::ClassForExtension("other"), nullptr);

    // Withdrawing a base class takes every class derived from it, too.
    TPicture::RegisterFileFormat("tst2", "", TTestGraphic::StaticClass());
    TPicture::UnregisterGraphicClass(TTestBitmap::StaticClass());
    EXPECT_EQ(TPicture::ClassForExtension("tst"), nullptr);
    // TTestGraphic derives from TBitmap and not from TTestBitmap, so withdrawing its sibling
    // leaves it registered. Withdrawing a derived class likewise leaves its base: "bmp" is still
    // found afterwards.
    EXPECT_EQ(TPicture::ClassForExtension("tst2"), TTestGraphic::StaticClass());
    TPicture::UnregisterGraphicClass(TTestGraphic::StaticClass());
    EXPECT_EQ(TPicture::ClassForExtension("bmp"), TBitmap::StaticClass());
    TPicture::UnregisterGraphicClass(TBitmap::StaticClass());
}

TEST(Picture, LoadFromFileRefusesUnknownAndUnreadableKinds)
{
    TTemporaryFolder folder;
    struct Case {
        std::string Name, Message;
    };
    // The first two names fail at the lookup; a name without a dot is reported with an empty
    // extension, "(.)". The third finds the bitmap class in spite of its capitals, and then its 64
    // bytes of 1 are refused as content.
    const Case cases[] = {
        {"photo.xyz", "Unknown picture file extension (.xyz)"},
        {"readme", "Unknown picture file extension (.)"},
        {"drawing.BMP", "Bitmap image is not valid"},
    };
    TPicture::RegisterFileFormat("bmp", "Bitmaps", TBitmap::StaticClass());
    for (const Case& c : cases) {
        WriteWholeFile(folder.File(c.Name), std::vector<uint8_t>(64, 1));
        TPicture picture;
        try {
            picture.LoadFromFile(folder.File(c.Name));
            ADD_FAILURE() << c.Name;
        } catch (const EInvalidGraphic& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
        // A failed load leaves the picture empty, without a half-read graphic.
        EXPECT_EQ(picture.Graphic(), nullptr);
    }
    TPicture::UnregisterGraphicClass(TBitmap::StaticClass());
}

TEST(Picture, HoldsItsOwnCopyOfTheGraphic)
{
    TTestBitmap original;
    original.SetSize(2, 3);
    TPicture picture;
    picture.SetGraphic(&original);
    // Resizing the original after the handover shows the copy is independent: the picture stays 2
    // x 3. The copy also keeps the derived class rather than becoming a plain TBitmap.
    original.SetSize(1, 1);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->ClassType(), TTestBitmap::StaticClass());
    EXPECT_EQ(picture.Width(), 2);
    EXPECT_EQ(picture.Height(), 3);
}

}  // namespace
