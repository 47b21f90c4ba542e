// How the writers meet the rest of the program: their registrations with the
// picture container and the output of the conversion job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/output_writers.h"
#include "platform/bitmap.h"
#include "platform/picture.h"
#include "tests/test_files.h"
#include "tests/writers/writer_test_support.h"
#include "writers/jpeg_image.h"
#include "writers/png_object.h"

namespace {

TEST(WriterFormats, RegistrationsReachThePictureContainer)
{
    RegisterJPEGImageFormats();
    RegisterPNGObjectFormat();
    std::vector<TPicture::TFileFormat> ours;
    for (const TPicture::TFileFormat& format : TPicture::FileFormats())
        if (format.Class == TJPEGImage::StaticClass() || format.Class == TPNGObject::StaticClass())
            ours.push_back(format);
    EXPECT_EQ(TPicture::ClassForExtension("Png"), TPNGObject::StaticClass());
    TPicture::UnregisterGraphicClass(TJPEGImage::StaticClass());
    TPicture::UnregisterGraphicClass(TPNGObject::StaticClass());

    ASSERT_EQ(ours.size(), 3u);
    const struct {
        const char* Extension;
        const char* Description;
        TGraphicClass Class;
    } expected[] = {
        {"jpeg", "JPEG Image File", TJPEGImage::StaticClass()},
        {"jpg", "JPEG Image File", TJPEGImage::StaticClass()},
        {"png", "Portable Network Graphics", TPNGObject::StaticClass()},
    };
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].Extension, expected[i].Extension);
        EXPECT_EQ(ours[i].Description, expected[i].Description);
        EXPECT_EQ(ours[i].Class, expected[i].Class);
    }
}

TEST(WriterFormats, ConversionJobWritesJPEGAndPNGFiles)
{
    TTemporaryFolder folder;
    const auto bitmap = NoisyBitmap(20, 10, 30);
    const struct {
        TTargetFormat Format;
        const char* Name;
        std::vector<uint8_t> Start;
    } cases[] = {
        {TTargetFormat::Jpeg, "out.jpg", {0xFF, 0xD8, 0xFF, 0xE0}},
        {TTargetFormat::Png, "out.png", {137, 'P', 'N', 'G', 13, 10, 26, 10}},
    };
    for (const auto& c : cases) {
        WriteOutput(*bitmap, c.Format, folder.File(c.Name));
        const std::vector<uint8_t> file = ReadWholeFile(folder.File(c.Name));
        ASSERT_GT(file.size(), c.Start.size()) << c.Name;
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + c.Start.size()), c.Start) << c.Name;
    }
}

}  // namespace
