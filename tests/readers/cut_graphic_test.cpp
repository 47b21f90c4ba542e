#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/picture_loading.h"
#include "imaging/format_registry.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "readers/cut_graphic.h"
#include "tests/readers/reader_test_support.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

// Dr. Halo cut layout, little-endian: width, height, 2 reserved bytes, then
// per row its byte count, run-length packets (high bit set: a run of the
// next byte; clear: literal bytes) and a terminating 0. The count covers the
// packets and the terminator, as ImageMagick requires of the files it reads.
TBytes CutFile(uint16_t width, uint16_t height, const std::vector<TBytes>& rowPackets)
{
    TBytes bytes;
    AppendLittle16(bytes, width);
    AppendLittle16(bytes, height);
    AppendLittle16(bytes, 0);
    for (const TBytes& packets : rowPackets) {
        AppendLittle16(bytes, uint16_t(packets.size() + 1));
        bytes = bytes + packets + TBytes{0};
    }
    return bytes;
}

// Dr. Halo palette layout: 512-byte blocks; the first starts with a 40-byte
// header holding the highest index at offset 12; entries of three
// little-endian 16-bit levels follow and never cross into the next block.
// Entry i here is (i, 255 - i, 7).
TBytes PaletteFile(uint16_t highestIndex, size_t entries)
{
    TBytes bytes(40, 0);
    bytes[12] = uint8_t(highestIndex);
    bytes[13] = uint8_t(highestIndex >> 8);
    for (size_t i = 0; i < entries; ++i) {
        if (bytes.size() % 512 > 506)
            bytes.resize(bytes.size() + 512 - bytes.size() % 512, 0);
        for (const uint16_t level : {uint16_t(i), uint16_t(255 - i), uint16_t(7)})
            AppendLittle16(bytes, level);
    }
    return bytes;
}

const TBytes Picture = CutFile(3, 2, {{0x83, 9}, {0x02, 1, 2, 0x81, 3}});
const std::string Damaged =
    "The Dr. Halo file is damaged or cut short: the parts of the image it does not hold are left white.";

TBytes Gray(std::initializer_list<uint8_t> levels)
{
    TBytes bytes;
    for (const uint8_t level : levels)
        bytes = bytes + TBytes{level, level, level};
    return bytes;
}

TEST(CUTGraphic, WithoutPaletteFileShowsGrayLevels)
{
    TMemoryStream stream(Picture);
    EXPECT_EQ(GlobalFormatList->ClassFromContent(stream), nullptr);  // by extension only
    TShownWarnings warnings;
    const auto graphic = LoadWith<TCUTGraphic>(Picture);
    EXPECT_TRUE(warnings.Texts.empty());
    EXPECT_EQ(graphic->PixelFormat(), pf8bit);
    EXPECT_EQ(graphic->Palette().size(), 256u);
    EXPECT_EQ(PixelsAsRGB(*graphic), Gray({9, 9, 9, 1, 2, 3}));
}

// Loaded the way the job loads it: by its extension, with the palette file
// of the same name beside it when there is one.
TEST(CUTGraphic, TakesItsColoursFromThePaletteFileBesideIt)
{
    TTemporaryFolder folder;
    WriteWholeFile(folder.File("plain.cut"), Picture);
    EXPECT_EQ(PixelsAsRGB(static_cast<const TBitmap&>(*LoadPicture(folder.File("plain.cut"))->Graphic())),
              Gray({9, 9, 9, 1, 2, 3}));

    WriteWholeFile(folder.File("coloured.cut"), Picture);
    WriteWholeFile(folder.File("coloured.pal"), PaletteFile(9, 10));
    const auto picture = LoadPicture(folder.File("coloured.cut"));
    EXPECT_EQ(PixelsAsRGB(static_cast<const TBitmap&>(*picture->Graphic())),
              (TBytes{9, 246, 7, 9, 246, 7, 9, 246, 7, 1, 254, 7, 2, 253, 7, 3, 252, 7}));
}

TEST(CUTGraphic, PaletteEntriesNeverCrossABlock)
{
    TTemporaryFolder folder;
    WriteWholeFile(folder.File("full.cut"), Picture);
    const TBytes palette = PaletteFile(255, 256);
    ASSERT_EQ(palette[512], 78);  // entry 78 opens the second block
    WriteWholeFile(folder.File("full.pal"), palette);
    const auto picture = LoadPicture(folder.File("full.cut"));
    const TPalette& loaded = static_cast<const TBitmap&>(*picture->Graphic()).Palette();
    ASSERT_EQ(loaded.size(), 256u);
    for (const uint8_t i : {0, 77, 78, 163, 255})
        EXPECT_EQ(loaded[i], (TPaletteEntry{i, uint8_t(255 - i), 7, 0})) << int(i);
}

TEST(CUTGraphic, BadPaletteFilesEndInClearMessages)
{
    TTemporaryFolder folder;
    const std::pair<TBytes, std::string> cases[] = {
        {PaletteFile(256, 257), "names 257 colours; a Dr. Halo image has at most 256."},
        {PaletteFile(20, 10), "is cut short."},
        {TBytes(10, 0), "is cut short."},
    };
    WriteWholeFile(folder.File("x.cut"), Picture);
    for (const auto& [palette, ending] : cases) {
        WriteWholeFile(folder.File("x.pal"), palette);
        try {
            LoadPicture(folder.File("x.cut"));
            ADD_FAILURE() << ending;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), "Cannot load image. The palette file " + folder.File("x.pal") + " " + ending);
        }
    }
}

// Rows are confined to the picture's width, and a row without terminator
// ends where its byte count ends: the next row starts there.
TEST(CUTGraphic, DamagedRowsStayInTheirRowAndTurnWhite)
{
    struct Case {
        const char* Name;
        TBytes File;
        TBytes Pixels;
    };
    // The first row's count covers its packets but no terminator.
    TBytes overlong = CutFile(2, 2, {{0x82, 4, 0x01, 9}, {0x82, 5}});
    overlong[6] = 4;
    overlong.erase(overlong.begin() + 12);
    const Case cases[] = {
        {"run beyond the width", CutFile(2, 2, {{0xFF, 4}, {0x02, 5, 6}}), Gray({4, 4, 5, 6})},
        {"literal beyond the width", CutFile(2, 2, {{0x05, 1, 2, 3, 4, 5}, {0x82, 6}}), Gray({1, 2, 6, 6})},
        {"no terminator within the count", overlong, Gray({4, 4, 5, 5})},
    };
    for (const Case& c : cases) {
        TShownWarnings warnings;
        EXPECT_EQ(PixelsAsRGB(*LoadWith<TCUTGraphic>(c.File)), c.Pixels) << c.Name;
        EXPECT_TRUE(warnings.Texts.empty()) << c.Name;
    }

    // Short rows and rows the file does not hold are white, with a warning.
    TShownWarnings warnings;
    const TBytes file = CutFile(6, 3, {{0x06, 1, 2, 3, 4, 5, 6}, {0x01, 7}});
    EXPECT_EQ(PixelsAsRGB(*LoadWith<TCUTGraphic>(file)), Gray({1, 2, 3, 4, 5, 6, 7, 255, 255, 255, 255, 255, 255, 255,
                                                               255, 255, 255, 255}));
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
}

TEST(CUTGraphic, BadFilesEndInClearMessages)
{
    const std::pair<TBytes, std::string> cases[] = {
        {CutFile(0, 1, {{0x00}}), "Cannot load image. Invalid or unexpected CUT image format."},
        {TBytes{1, 0, 1}, "Stream read error: the file ends early, within its header"},
        {CutFile(60000, 60000, {{0xFF, 1}}),
         "Cannot load image. Its size of 60000 x 60000 pixels does not fit the CUT file."},
    };
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(LoadFailureWith<TCUTGraphic>(bytes), message);
}

TEST(CUTGraphic, ReportsProgressRowByRow)
{
    EXPECT_EQ(ProgressOfLoading<TCUTGraphic>(Picture),
              (std::vector<std::string>{"0/0/0/0-3/Transfering...", "1/0/1/0-3/", "1/50/1/1-3/", "2/0/0/2-3/"}));
}

}  // namespace
