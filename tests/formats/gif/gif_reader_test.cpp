// Reading GIF files and drawing their first frame.
//
// Fixtures (tests/data/gif), each with a .rgb of the pixels ImageMagick shows
// for its first frame over white (convert 'F.gif[0]' -background white
// -flatten -depth 8 rgb:F.rgb):
//   im_*        ImageMagick from ../jpeg/quadrants.ppm (-resize, +dither,
//               -colors 2/4/16, -interlace GIF), a swirled 256-colour
//               gradient, a transparent rectangle, 1 x 1, and an animation
//               whose first frame is 4 x 3 at +2+1 on an 8 x 6 screen;
//   pil_*       Pillow 9.4: a palette image with transparent index 0, a gray
//               image, and two frames whose second has a local table;
//   giflib_*    gifbuild from giflib_local_table_interlaced.txt: no global
//               table, an interlaced frame with a local table;
//   gifsicle_*  gifsicle 1.93: -O3 --interlace of im_animated_offset.gif, and
//               --transparent '#827330' -O2 of im_16_colours.gif.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bitmap.h"
#include "platform/streams.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/formats/gif/gif_test_support.h"
#include "tests/formats/writer_test_support.h"
#include "formats/gif/gif_image.h"

namespace {

using TBytes = std::vector<uint8_t>;

const std::string GifFolder = std::string(ZV_TEST_DATA) + "/gif/";

// The image drawn onto a white bitmap of its logical screen, as the job does.
TBytes ShownPixels(const TGIFImage& gif)
{
    TBitmap bitmap;
    bitmap.Assign(gif);
    return BitmapAsRGB(bitmap);
}

std::unique_ptr<TGIFImage> LoadBytes(const TBytes& bytes)
{
    TMemoryStream stream(bytes);
    auto gif = std::make_unique<TGIFImage>();
    gif->LoadFromStream(stream);
    return gif;
}

TEST(GIFReader, ShowsTheFirstFrameAsOtherProgramsDo)
{
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GifFolder)) {
        if (entry.path().extension() != ".gif")
            continue;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        TShownWarnings warnings;
        TGIFImage gif;
        gif.LoadFromFile(path);
        EXPECT_EQ(ShownPixels(gif), ReadWholeFile(path.substr(0, path.size() - 4) + ".rgb"));
        EXPECT_TRUE(warnings.Texts.empty());
        ++checked;
    }
    EXPECT_EQ(checked, 14);
}

TEST(GIFReader, ReadsBackTheCubeColoursOurWriterWrote)
{
    const auto source = BandEdgesBitmap();
    TGIFImage written;
    written.Assign(*source);
    TMemoryStream stream;
    written.SaveToStream(stream);
    stream.SetPosition(0);
    TGIFImage read;
    read.LoadFromStream(stream);
    EXPECT_EQ(ShownPixels(read), CubeColours(BitmapAsRGB(*source)));
}

TEST(GIFReader, SignaturesItAccepts)
{
    const TBytes file = ReadWholeFile(GifFolder + "im_16_colours.gif");
    const TBytes expected = ReadWholeFile(GifFolder + "im_16_colours.rgb");
    TBytes shifted = {'J', 'U', 'N', 'K'};
    shifted.insert(shifted.end(), file.begin(), file.end());
    TBytes lowerCase = file;
    lowerCase[0] = 'g';
    lowerCase[2] = 'f';
    TBytes otherVersion = file;
    otherVersion[3] = '9';
    otherVersion[5] = 'z';
    for (const TBytes& bytes : {shifted, lowerCase, otherVersion})
        EXPECT_EQ(ShownPixels(*LoadBytes(bytes)), expected);
}

// Codes packed least significant bit first, each at its width.
TBytes PackCodes(const std::vector<std::pair<int, int>>& codesAndWidths)
{
    TBytes bytes;
    uint32_t bits = 0;
    int count = 0;
    for (const auto& [code, width] : codesAndWidths) {
        bits |= uint32_t(code) << count;
        count += width;
        for (; count >= 8; count -= 8, bits >>= 8)
            bytes.push_back(uint8_t(bits));
    }
    if (count > 0)
        bytes.push_back(uint8_t(bits));
    return bytes;
}

struct TFrameOptions {
    uint8_t Flags = 0;
    bool GlobalTable = true;
    int TransparentIndex = -1;
};

// A file of one frame of the given size with a two-entry global table (red,
// blue), code size 2 and the given image data as one sub-block.
TBytes HandMadeGIF(int width, int height, const TBytes& data, TFrameOptions options = {})
{
    TBytes file = {'G', 'I', 'F', '8', '9', 'a', uint8_t(width), 0, uint8_t(height), 0,
                   uint8_t(options.GlobalTable ? 0x80 : 0), 0, 0};
    if (options.GlobalTable)
        file.insert(file.end(), {255, 0, 0, 0, 0, 255});
    if (options.TransparentIndex >= 0)
        file.insert(file.end(), {0x21, 0xF9, 4, 1, 0, 0, uint8_t(options.TransparentIndex), 0});
    const uint8_t frameFlags = options.Flags;
    file.insert(file.end(), {0x2C, 0, 0, 0, 0, uint8_t(width), 0, uint8_t(height), 0, frameFlags, 2});
    file.push_back(uint8_t(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), {0, 0x3B});
    return file;
}

constexpr uint8_t Red[] = {255, 0, 0};
constexpr uint8_t Blue[] = {0, 0, 255};
constexpr uint8_t Black[] = {0, 0, 0};
constexpr uint8_t White[] = {255, 255, 255};

TBytes Pixels(std::initializer_list<const uint8_t*> colours)
{
    TBytes rgb;
    for (const uint8_t* colour : colours)
        rgb.insert(rgb.end(), colour, colour + 3);
    return rgb;
}

TEST(GIFReader, DecodesCodesAsTheFormatDefinesThem)
{
    // Clear 4, end 5; codes start 3 bits wide and widen once entry 7 exists.
    const struct {
        const char* Name;
        TBytes File;
        TBytes Shown;
    } cases[] = {
        {"interlaced rows of a 3-high frame come as 0, 2, 1",
         HandMadeGIF(1, 3, PackCodes({{4, 3}, {0, 3}, {1, 3}, {3, 3}, {5, 4}}), {.Flags = 0x40}), Pixels({Red, Black, Blue})},
        {"a code not yet in the table repeats the previous string and its first pixel",
         HandMadeGIF(3, 1, PackCodes({{4, 3}, {1, 3}, {6, 3}, {5, 3}})), Pixels({Blue, Blue, Blue})},
        {"a clear in the middle starts a new table",
         HandMadeGIF(3, 1, PackCodes({{0, 3}, {1, 3}, {4, 3}, {1, 3}, {5, 3}})), Pixels({Red, Blue, Blue})},
        {"indices beyond the table are black", HandMadeGIF(2, 1, PackCodes({{4, 3}, {3, 3}, {1, 3}, {5, 3}})),
         Pixels({Black, Blue})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ShownPixels(*LoadBytes(c.File)), c.Shown);
    }
}

TEST(GIFReader, DataCutShortKeepsTheFillAndWarns)
{
    const struct {
        const char* Name;
        TBytes File;
        TBytes Shown;
    } cases[] = {
        // The padding bits of the last byte read as two more codes 0.
        {"data that ends early", HandMadeGIF(8, 1, PackCodes({{4, 3}, {1, 3}, {1, 3}})),
         Pixels({Blue, Blue, Red, Red, Red, Red, Red, Red})},
        {"a transparent frame keeps its transparent index",
         HandMadeGIF(8, 1, PackCodes({{4, 3}, {0, 3}, {0, 3}}), {.TransparentIndex = 1}),
         Pixels({Red, Red, Red, Red, White, White, White, White})},
        {"a clear code right before the end code", HandMadeGIF(2, 1, PackCodes({{4, 3}, {1, 3}, {4, 3}, {5, 3}})),
         Pixels({Blue, Red})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownWarnings warnings;
        EXPECT_EQ(ShownPixels(*LoadBytes(c.File)), c.Shown);
        EXPECT_EQ(warnings.Texts.size(), 1u);
    }
}

TEST(GIFReader, BrokenFilesEndInTheirMessages)
{
    TBytes noSignature = ReadWholeFile(GifFolder + "im_1x1.gif");
    noSignature[0] = 'X';
    TBytes wideCodes = HandMadeGIF(1, 1, PackCodes({{4, 3}, {0, 3}, {5, 3}}));
    wideCodes[6 + 7 + 6 + 10] = 12;
    TBytes unknownExtension = ReadWholeFile(GifFolder + "im_1x1.gif");
    const size_t afterHeader = 13 + 3 * 2;
    unknownExtension.insert(unknownExtension.begin() + afterHeader, {0x21, 0x99, 0});
    TBytes shortApplication = ReadWholeFile(GifFolder + "im_1x1.gif");
    shortApplication.insert(shortApplication.begin() + afterHeader, {0x21, 0xFF, 5, 'N', 'E', 'T', 'S', 'C', 0});
    TBytes shortLoop = ReadWholeFile(GifFolder + "im_1x1.gif");
    const std::string netscape = "NETSCAPE2.0";
    TBytes loop = {0x21, 0xFF, 11};
    loop.insert(loop.end(), netscape.begin(), netscape.end());
    loop.insert(loop.end(), {2, 1, 0, 0});
    shortLoop.insert(shortLoop.begin() + afterHeader, loop.begin(), loop.end());

    const std::pair<TBytes, std::string> cases[] = {
        {noSignature, "Invalid GIF signature"},
        {TBytes(noSignature.begin(), noSignature.begin() + 9), "Premature end of data"},
        {wideCodes, "Invalid GIF data: code size above 11"},
        // Entry 7 is made its own prefix; asking for it can only loop.
        {HandMadeGIF(8, 1, PackCodes({{4, 3}, {0, 3}, {7, 3}, {1, 3}, {7, 4}, {5, 4}})),
         "Circular decoder table entry"},
        {unknownExtension, "Unknown extension type"},
        {shortApplication, "Unsupported Application Extension block size"},
        {shortLoop, "Invalid GIF data"},
    };
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(message);
        TMemoryStream stream(bytes);
        TGIFImage gif;
        try {
            gif.LoadFromStream(stream);
            ADD_FAILURE() << "loaded";
        } catch (const GIFException& error) {
            EXPECT_EQ(error.Message(), message);
        }
        EXPECT_EQ(stream.Position(), 0);
    }

    const auto noTable = LoadBytes(HandMadeGIF(1, 1, PackCodes({{4, 3}, {0, 3}, {5, 3}}), {.GlobalTable = false}));
    try {
        ShownPixels(*noTable);
        ADD_FAILURE() << "drawn";
    } catch (const GIFException& error) {
        EXPECT_EQ(error.Message(), "No global or local color table defined");
    }
}

}  // namespace
