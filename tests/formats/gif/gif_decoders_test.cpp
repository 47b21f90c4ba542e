// Files of the GIF image read back by independent decoders: ImageMagick and
// giflib's gif2rgb must both see exactly the cube colours of every pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/streams.h"
#include "tests/test_files.h"
#include "tests/formats/gif/gif_test_support.h"
#include "tests/formats/writer_test_support.h"
#include "formats/gif/gif_encoder.h"
#include "formats/gif/gif_image.h"

namespace {

struct TDecoder {
    const char* Tool;
    // Decodes the quoted GIF path to red, green, blue bytes on standard output.
    std::string (*Command)(const std::string& gif);
};

const TDecoder Decoders[] = {
    {"convert", [](const std::string& gif) { return "convert " + gif + " -depth 8 rgb:-"; }},
    {"gif2rgb", [](const std::string& gif) { return "gif2rgb -1 " + gif; }},
};

class GIFDecoders : public testing::Test {
protected:
    void SetUp() override
    {
        for (const TDecoder& decoder : Decoders)
            if (ToolAvailable(decoder.Tool))
                FInstalled.push_back(&decoder);
        if (FInstalled.empty())
            GTEST_SKIP() << "neither ImageMagick's convert nor giflib's gif2rgb is installed";
    }

    void ExpectFileDecodedAs(const std::string& path, const std::vector<uint8_t>& expected, const std::string& name)
    {
        for (const TDecoder* decoder : FInstalled) {
            const TToolResult result = RunTool(decoder->Command(Quoted(path)));
            EXPECT_EQ(result.Status, 0) << decoder->Tool << ", " << name;
            EXPECT_EQ(result.Output, expected) << decoder->Tool << ", " << name;
        }
    }

    void ExpectDecodedAs(const TBitmap& bitmap, const std::vector<uint8_t>& expected, const std::string& name)
    {
        TGIFImage gif;
        gif.Assign(bitmap);
        const std::string path = FFolder.File("image.gif");
        gif.SaveToFile(path);
        ExpectFileDecodedAs(path, expected, name);
    }

    std::vector<const TDecoder*> FInstalled;
    TTemporaryFolder FFolder;
};

TEST_F(GIFDecoders, TrueColourPixelsComeBackAsTheirCubeColours)
{
    const struct {
        const char* Name;
        std::unique_ptr<TBitmap> Bitmap;
    } cases[] = {
        {"one pixel", FilledBitmap(1, 1, 255, 255, 255)},
        {"band edges", BandEdgesBitmap()},
        {"gradient", NoisyBitmap(37, 23, 0)},
        {"noise", NoisyBitmap(37, 23, 80)},
        // Enough distinct pixels to fill the code table many times over.
        {"heavy noise", NoisyBitmap(300, 200, 255)},
        {"flat area", FilledBitmap(700, 300, 90, 160, 250)},
    };
    for (const auto& c : cases)
        ExpectDecodedAs(*c.Bitmap, CubeColours(BitmapAsRGB(*c.Bitmap)), c.Name);
}

TEST_F(GIFDecoders, IndexedBitmapsKeepTheirColours)
{
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit}) {
        const auto bitmap = NoisyBitmap(21, 13, 60);
        bitmap->SetPixelFormat(format);
        ExpectDecodedAs(*bitmap, BitmapAsRGB(*bitmap), "format " + std::to_string(format));
    }
}

// The encoder's interlaced order, in a file put together by hand: a 2-colour
// global table and one interlaced frame without a table of its own.
TEST_F(GIFDecoders, InterlacedFramesAreDecodedInRowOrder)
{
    const int width = 3, height = 11;
    std::vector<uint8_t> indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back(static_cast<uint8_t>((y >> x) & 1));

    TMemoryStream file;
    const std::vector<uint8_t> head = {'G', 'I', 'F', '8', '9', 'a', width, 0, height, 0, 0x80, 0, 0,
                                       0,   0,   0,   255, 255, 255, 0x2C, 0, 0, 0, 0, width, 0, height, 0, 0x40};
    file.WriteBuffer(head.data(), head.size());
    TLZWEncoder().EncodeFrame(file, 1, width, height, true, indices.data(), 2);
    const uint8_t trailer = 0x3B;
    file.WriteBuffer(&trailer, 1);
    const std::string path = FFolder.File("interlaced.gif");
    file.SaveToFile(path);

    std::vector<uint8_t> expected;
    for (uint8_t index : indices)
        expected.insert(expected.end(), 3, static_cast<uint8_t>(index * 255));
    ExpectFileDecodedAs(path, expected, "interlaced");
}

}  // namespace
