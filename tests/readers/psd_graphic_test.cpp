// Photoshop files. The fixtures in tests/data/psd were written by ImageMagick
// 6.9.11 from base.ppm (7 x 5 colours) and basea.png (the same with an alpha
// ramp), and the .rgb file beside each holds its merged image laid over
// white, as ImageMagick reads it (tests/data/psd/make_fixtures.sh makes both),
// except for the RGB and CMYK files with alpha: ImageMagick reads their
// merged image back in other colours than it wrote (Pillow shows the RGBA
// file's channels as written, 191, 0, 63 and alpha 192 at pixel 0 of row 1),
// so theirs are the source laid over white. Every ImageMagick file has a
// layer section, with a negative layer count where the file has alpha.
// ImageMagick writes indexed files with 16-bit indices under an 8-bit header
// (it cannot read them back itself), no Lab files and no spot channels;
// those, and files without layers, are built here from the format's
// published layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/format_registry.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "readers/psd_graphic.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"
#include "tests/readers/reader_test_support.h"

namespace {

const std::string Folder = std::string(ZV_TEST_DATA) + "/psd/";
const std::string Damaged =
    "The Photoshop file is damaged or cut short: the parts of the image it does not hold are left white.";

struct TFile {
    uint16_t Channels = 3;
    uint32_t Width = 2;
    uint32_t Height = 1;
    uint16_t Bits = 8;
    uint16_t Mode = 3;
    TBytes ColourModeData{};
    uint16_t Compression = 0;
    TBytes Data{};  // after the compression word: row table and image data
    const char* Signature = "8BPS";
    TBytes LayerAndMaskSection{};

    TBytes Bytes() const
    {
        TBytes bytes(Signature, Signature + 4);
        AppendBig16(bytes, 1);
        bytes.resize(12, 0);
        AppendBig16(bytes, Channels);
        AppendBig32(bytes, Height);
        AppendBig32(bytes, Width);
        AppendBig16(bytes, Bits);
        AppendBig16(bytes, Mode);
        AppendBig32(bytes, uint32_t(ColourModeData.size()));
        bytes.insert(bytes.end(), ColourModeData.begin(), ColourModeData.end());
        AppendBig32(bytes, 0);  // no image resources
        AppendBig32(bytes, uint32_t(LayerAndMaskSection.size()));
        bytes.insert(bytes.end(), LayerAndMaskSection.begin(), LayerAndMaskSection.end());
        AppendBig16(bytes, Compression);
        bytes.insert(bytes.end(), Data.begin(), Data.end());
        return bytes;
    }
};

// Layer info as the published layout has it: the layer count (negative when
// the first alpha channel is the merged image's transparency), then one
// empty layer with one channel of no pixels.
TBytes LayerInfo(int16_t count)
{
    TBytes info;
    AppendBig16(info, uint16_t(count));
    info.resize(info.size() + 16, 0);  // top, left, bottom, right
    AppendBig16(info, 1);              // channels
    AppendBig16(info, 0);              // channel 0 (red)...
    AppendBig32(info, 2);              // ...with 2 bytes of data
    for (const char c : std::string("8BIMnorm"))
        info.push_back(uint8_t(c));
    info.insert(info.end(), {255, 0, 0, 0});  // opacity, clipping, flags, filler
    AppendBig32(info, 12);                    // extra data:
    AppendBig32(info, 0);                     // no layer mask,
    AppendBig32(info, 0);                     // no blending ranges,
    info.insert(info.end(), {0, 0, 0, 0});    // an empty name padded to 4 bytes
    AppendBig16(info, 0);                     // the channel's data: raw, no rows
    return info;
}

TBytes TaggedBlock(const std::string& key, const TBytes& data)
{
    TBytes block = {'8', 'B', 'I', 'M'};
    block.insert(block.end(), key.begin(), key.end());
    AppendBig32(block, uint32_t(data.size()));
    return block + data;
}

// A layer and mask section of an 8-bit file: the layer info, then an empty
// global layer mask.
TBytes LayerSection(int16_t count)
{
    const TBytes info = LayerInfo(count);
    TBytes section;
    AppendBig32(section, uint32_t(info.size()));
    section = section + info;
    AppendBig32(section, 0);
    return section;
}

// As 16- and 32-bit files have it: empty layer info and global layer mask,
// a block of another kind, then the layers in a block of their own.
TBytes LayerBlockSection(const std::string& key, int16_t count)
{
    TBytes section(8, 0);
    return section + TaggedBlock("lnsr", {'l', 'a', 'y', 'r'}) + TaggedBlock(key, LayerInfo(count));
}

TEST(PSDGraphic, ReadsWhatImageMagickWrites)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
        if (entry.path().extension() != ".psd")
            continue;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        ++files;
        EXPECT_EQ(GlobalFormatList->ClassFromContent(path), TPSDGraphic::StaticClass());
        TFileStream file(path, TFileStream::fmOpenRead);
        TPSDGraphic graphic;
        TShownWarnings warnings;
        graphic.LoadFromStream(file);
        EXPECT_TRUE(warnings.Texts.empty());
        const TBytes expected = ReadWholeFile(Folder + entry.path().stem().string() + ".rgb");
        const TBytes pixels = PixelsAsRGB(graphic);
        ASSERT_EQ(pixels.size(), expected.size());
        // ImageMagick converts ink and 16-bit samples in floating point; the
        // reader rounds 16-bit ink to 8 bits before converting it.
        EXPECT_LE(LargestDifference(pixels, expected), 2);
    }
    EXPECT_EQ(files, 17);
}

TEST(PSDGraphic, BuiltFilesGiveTheirColours)
{
    TFile indexed{.Channels = 1, .Width = 3, .Mode = 2, .Data = {2, 0, 1}};
    indexed.ColourModeData.resize(768, 0);
    for (int i = 0; i < 3; ++i)  // entries 0 red, 1 green, 2 blue
        indexed.ColourModeData[size_t(i * 256 + i)] = 255;
    TFile packedIndexed = indexed;
    packedIndexed.Compression = 1;
    packedIndexed.Data = {0, 4, 0x02, 2, 0, 1};  // one row of 4 packed bytes: 3 bytes copied
    TFile lab{.Mode = 9, .Data = {255, 0, 128, 128, 128, 128}};  // L: white, black; a, b neutral
    TFile multichannel{.Mode = 7, .Data = {10, 20, 30, 40, 50, 60}};
    TFile duotone{.Channels = 1, .Mode = 8, .ColourModeData = TBytes(900, 7), .Data = {0, 200}};
    TFile oddCompression{.Compression = 3, .Data = {1, 2, 3, 4, 5, 6}};
    // The fourth channel is alpha (the merged image is transparent); a fifth
    // is read past.
    TFile fiveChannels{.Channels = 5, .Data = {10, 11, 20, 21, 30, 31, 255, 0, 1, 2},
                       .LayerAndMaskSection = LayerSection(-1)};
    const struct {
        const char* Name;
        TFile File;
        TBytes RGB;
    } cases[] = {
        {"indexed raw", indexed, {0, 0, 255, 255, 0, 0, 0, 255, 0}},
        {"indexed PackBits", packedIndexed, {0, 0, 255, 255, 0, 0, 0, 255, 0}},
        {"Lab", lab, {255, 255, 255, 0, 0, 0}},
        {"multichannel as RGB", multichannel, {10, 30, 50, 20, 40, 60}},
        {"duotone as gray", duotone, {0, 0, 0, 200, 200, 200}},
        {"unknown compression as raw", oddCompression, {1, 3, 5, 2, 4, 6}},
        {"RGB with alpha and one more channel", fiveChannels, {10, 20, 30, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PixelsAsRGB(*LoadWith<TPSDGraphic>(c.File.Bytes())), c.RGB);
    }
}

// Channels after the colour ones are saved selections, spot colours or
// masks unless a negative layer count makes the first of them the merged
// image's transparency, laid over white here.
TEST(PSDGraphic, ExtraChannelsAreAlphaOnlyWhenTheMergedImageIsTransparent)
{
    const TBytes rgbAndTwo = {10, 11, 20, 21, 30, 31, 255, 0, 1, 2};
    const TBytes grayAndOne = {50, 60, 0, 255};
    const TBytes cmykAndSpot = {255, 255, 255, 255, 255, 255, 255, 0, 0, 0};  // no ink, black; spot 0
    TBytes rgb16AndOne;  // white, black; the fourth channel full, then none
    for (const uint16_t sample : {0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0})
        AppendBig16(rgb16AndOne, sample);
    const TBytes opaqueRGB = {10, 20, 30, 11, 21, 31};
    const TBytes whiteBlack = {255, 255, 255, 0, 0, 0};
    const TBytes white = TBytes(6, 255);
    const struct {
        const char* Name;
        TFile File;
        TBytes RGB;
    } cases[] = {
        {"RGB, no layers", {.Channels = 5, .Data = rgbAndTwo}, opaqueRGB},
        {"RGB, one layer", {.Channels = 5, .Data = rgbAndTwo, .LayerAndMaskSection = LayerSection(1)}, opaqueRGB},
        {"RGB, transparent",
         {.Channels = 5, .Data = rgbAndTwo, .LayerAndMaskSection = LayerSection(-1)},
         {10, 20, 30, 255, 255, 255}},
        {"multichannel, transparent",
         {.Channels = 4, .Mode = 7, .Data = {10, 11, 20, 21, 30, 31, 0, 255}, .LayerAndMaskSection = LayerSection(-1)},
         {255, 255, 255, 11, 21, 31}},
        {"gray, one layer",
         {.Channels = 2, .Mode = 1, .Data = grayAndOne, .LayerAndMaskSection = LayerSection(1)},
         {50, 50, 50, 60, 60, 60}},
        {"gray, transparent",
         {.Channels = 2, .Mode = 1, .Data = grayAndOne, .LayerAndMaskSection = LayerSection(-1)},
         {255, 255, 255, 60, 60, 60}},
        {"CMYK with a spot channel", {.Channels = 5, .Mode = 4, .Data = cmykAndSpot}, whiteBlack},
        {"CMYK, transparent",
         {.Channels = 5, .Mode = 4, .Data = cmykAndSpot, .LayerAndMaskSection = LayerSection(-1)},
         white},
        {"16-bit RGB, layers in an Lr16 block",
         {.Channels = 4, .Bits = 16, .Data = rgb16AndOne, .LayerAndMaskSection = LayerBlockSection("Lr16", 1)},
         whiteBlack},
        {"16-bit RGB, transparent by its Lr16 block",
         {.Channels = 4, .Bits = 16, .Data = rgb16AndOne, .LayerAndMaskSection = LayerBlockSection("Lr16", -1)},
         white},
        {"Lr32 block, transparent",
         {.Channels = 4, .Bits = 16, .Data = rgb16AndOne, .LayerAndMaskSection = LayerBlockSection("Lr32", -1)},
         white},
        // The count's first byte would be negative, the second lies beyond the section.
        {"layer info cut short",
         {.Channels = 5, .Data = rgbAndTwo, .LayerAndMaskSection = {0, 0, 0, 9, 0xFF}},
         opaqueRGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownWarnings warnings;
        EXPECT_EQ(PixelsAsRGB(*LoadWith<TPSDGraphic>(c.File.Bytes())), c.RGB);
        EXPECT_TRUE(warnings.Texts.empty());
    }
}

TEST(PSDGraphic, RefusesWhatItCannotRead)
{
    const std::string invalid = "Cannot load image. Invalid or unexpected PSD or PDD image format.";
    TFile lowerCase{.Signature = "8bps"};
    TFile longPalette{.Channels = 1, .Mode = 2, .ColourModeData = TBytes(771, 0), .Data = {0, 0}};
    TFile twoChannelRGB{.Channels = 2, .Data = {1, 2, 3, 4}};
    TFile noChannels{.Channels = 0};
    TFile oddDepth{.Bits = 4};
    TFile noWidth{.Width = 0};
    TFile unknownMode{.Mode = 5, .Data = {1, 2, 3, 4, 5, 6}};
    TFile hugeAndEmpty{.Width = 30000, .Height = 30000};
    TMemoryStream lowerCaseStream(lowerCase.Bytes());
    EXPECT_TRUE(TPSDGraphic::ProbeStream(lowerCaseStream));
    EXPECT_EQ(LoadFailureWith<TPSDGraphic>(lowerCase.Bytes()), invalid);
    EXPECT_EQ(LoadFailureWith<TPSDGraphic>(longPalette.Bytes()), invalid);
    EXPECT_EQ(LoadFailureWith<TPSDGraphic>(twoChannelRGB.Bytes()), invalid);
    EXPECT_EQ(LoadFailureWith<TPSDGraphic>(noChannels.Bytes()), invalid);
    EXPECT_EQ(LoadFailureWith<TPSDGraphic>(oddDepth.Bytes()), invalid);
    EXPECT_EQ(LoadFailureWith<TPSDGraphic>(noWidth.Bytes()), invalid);
    EXPECT_EQ(LoadFailureWith<TPSDGraphic>(unknownMode.Bytes()), "Invalid color format in PSD or PDD file.");
    EXPECT_EQ(LoadFailureWith<TPSDGraphic>(hugeAndEmpty.Bytes()),
              "Cannot load image. Its size of 30000 x 30000 pixels does not fit the PSD or PDD file.");
    // The header and its sections must be whole.
    const TBytes whole = TFile{}.Bytes();
    EXPECT_NE(LoadFailureWith<TPSDGraphic>(TBytes(whole.begin(), whole.begin() + 30)), "(loaded)");
}

TEST(PSDGraphic, DataCutShortLeavesWhiteAndWarns)
{
    const struct {
        const char* Name;
        TFile File;
        TBytes RGB;
    } cases[] = {
        // Blue ends after the first pixel of the second row.
        {"raw",
         {.Width = 2, .Height = 2, .Data = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}},
         {10, 50, 90, 20, 60, 100, 30, 70, 110, 255, 255, 255}},
        // The second row's packed bytes are missing.
        {"PackBits",
         {.Channels = 1, .Width = 2, .Height = 2, .Mode = 1, .Compression = 1, .Data = {0, 3, 0, 3, 0x01, 7, 8}},
         {7, 7, 7, 8, 8, 8, 255, 255, 255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownWarnings warnings;
        EXPECT_EQ(PixelsAsRGB(*LoadWith<TPSDGraphic>(c.File.Bytes())), c.RGB);
        EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
    }
}

}  // namespace
