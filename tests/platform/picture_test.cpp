#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/icon.h"
#include "platform/metafile.h"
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

TEST(PictureRegistry, KnowsThePlatformFormatsFromTheStart)
{
    EXPECT_EQ(TPicture::ClassForExtension("bmp"), TBitmap::StaticClass());
    EXPECT_EQ(TPicture::ClassForExtension("ICO"), TIcon::StaticClass());
    EXPECT_EQ(TPicture::ClassForExtension("Wmf"), TMetafile::StaticClass());
    EXPECT_EQ(TPicture::ClassForExtension("emf"), TMetafile::StaticClass());
    EXPECT_EQ(TPicture::ClassForExtension("xyz"), nullptr);
    EXPECT_EQ(TPicture::ClassForExtension(""), nullptr);
}

TEST(PictureRegistry, MostRecentRegistrationWinsAndWithdrawalTakesDerivedClasses)
{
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
    EXPECT_EQ(TPicture::ClassForExtension("tst2"), TTestGraphic::StaticClass());
    TPicture::UnregisterGraphicClass(TTestGraphic::StaticClass());
    EXPECT_EQ(TPicture::ClassForExtension("bmp"), TBitmap::StaticClass());
}

TEST(Picture, LoadFromFileRefusesUnknownAndUnreadableKinds)
{
    TTemporaryFolder folder;
    struct Case {
        std::string Name, Message;
    };
    const Case cases[] = {
        {"photo.xyz", "Unknown picture file extension (.xyz)"},
        {"readme", "Unknown picture file extension (.)"},
        {"drawing.WMF", "Metafile is not valid"},
    };
    for (const Case& c : cases) {
        WriteWholeFile(folder.File(c.Name), {1, 2, 3});
        TPicture picture;
        try {
            picture.LoadFromFile(folder.File(c.Name));
            ADD_FAILURE() << c.Name;
        } catch (const EInvalidGraphic& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
        EXPECT_EQ(picture.Graphic(), nullptr);
    }
}

TEST(Picture, HoldsItsOwnCopyOfTheGraphic)
{
    TTestBitmap original;
    original.SetSize(2, 3);
    TPicture picture;
    picture.SetGraphic(&original);
    original.SetSize(1, 1);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->ClassType(), TTestBitmap::StaticClass());
    EXPECT_EQ(picture.Width(), 2);
    EXPECT_EQ(picture.Height(), 3);
}

TEST(Picture, AssigningAnUnrelatedKindIsRefused)
{
    TIcon icon;
    TBitmap bitmap;
    try {
        icon.Assign(bitmap);
        FAIL();
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "Cannot assign a TBitmap to a TIcon");
    }
}

}  // namespace
