// How the GIF image meets the rest of the program: its registration with the
// picture container and the output of the conversion job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/output_writers.h"
#include "platform/bitmap.h"
#include "platform/picture.h"
#include "tests/test_files.h"
#include "tests/formats/writer_test_support.h"
#include "formats/gif/gif_image.h"

namespace {

TEST(GIFFormat, ConversionOutputIsTheGIFImagesFile)
{
    TTemporaryFolder folder;
    const auto bitmap = NoisyBitmap(20, 10, 30);
    WriteOutput(*bitmap, TTargetFormat::Gif, folder.File("out.gif"));

    TGIFImage gif;
    gif.Assign(*bitmap);
    EXPECT_EQ(ReadWholeFile(folder.File("out.gif")), SaveToBytes(gif));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"out.gif"});
}

}  // namespace
