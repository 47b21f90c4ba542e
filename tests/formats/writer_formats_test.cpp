// How the writers meet the rest of the program: their registrations with the
// picture container and the output of the conversion job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/output_writers.h"
#include "platform/bitmap.h"
#include "platform/picture.h"
#include "tests/test_files.h"
#include "tests/formats/writer_test_support.h"
#include "formats/jpeg/jpeg_image.h"
#include "formats/png/png_object.h"

namespace {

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
