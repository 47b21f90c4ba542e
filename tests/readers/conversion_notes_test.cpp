// What a picture loses on its way to an 8-bit, single-image output is
// noted by the readers. Fixtures: tests/data/notes/make_fixtures.sh
// (tiffcp, ImageMagick), the GIF animation gifsicle's, the Targa files
// GraphicsMagick's, the others ImageMagick's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/picture_loading.h"
#include "platform/conversion_notes.h"
#include "platform/picture.h"

namespace {

std::string Data(const std::string& name)
{
    return std::string(ZV_TEST_DATA) + "/" + name;
}

TEST(ReaderNotes, SayWhatTheDecodedPictureLeavesOut)
{
    const struct {
        const char* File;
        std::vector<std::string> Notes;
    } cases[] = {
        {"gif/gifsicle_interlaced_animation.gif", {"only the first of 2 frames"}},
        {"notes/three-pages.tif", {"only the first of 3 frames"}},
        {"notes/two-layers.psd", {"layers flattened"}},
        {"notes/sixteen-bits.png", {"16-bit samples reduced to 8"}},
        {"colour/prophoto16.png", {"colour profile converted to sRGB", "16-bit samples reduced to 8"}},
        {"png/im_rgba_8.png", {"transparency laid over white"}},
        {"png/im_palette_8_trns.png", {"transparency laid over white"}},
        {"tga/gm_rgba32_none.tga", {"transparency laid over white"}},
        {"tga/gm_rgb24_none.tga", {}},
        {"gif/im_16_colours.gif", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TNoteLog notes;
        LoadPicture(Data(c.File));
        EXPECT_EQ(notes.Texts(), c.Notes);
    }
}

}  // namespace
