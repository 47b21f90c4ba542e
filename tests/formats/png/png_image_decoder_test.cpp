#include "formats/png/png_image_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "platform/exceptions.h"
#include "platform/streams.h"
#include "tests/png_test_files.h"

// Readable failures; at global scope so that the test macros find it for
// TBGRA, and static so that each test file may have its own.
static std::ostream& operator<<(std::ostream& out, const TBGRA& pixel)
{
    return out << "BGRA(" << int{pixel.B} << ", " << int{pixel.G} << ", " << int{pixel.R} << ", " << int{pixel.A}
               << ")";
}

namespace {

using TBytes = std::vector<uint8_t>;

// --- Fixtures written by ImageMagick 6.9 -----------------------------------
//
// Each file in tests/data/ico/png was made with
//   convert SOURCE [ALPHA] -strip -define png:exclude-chunk=bKGD,cHRM,gAMA
//           -define png:color-type=T -define png:bit-depth=D [-interlace PNG] NAME.png
// (palette_8_trns.png without the two png: defines: ImageMagick then picks a
// palette with tRNS by itself). The sources, 7 x 5 unless the name says else:
//   bw:     -size 7x5 xc: -fx '(i+j)%2'
//   gray:   -size 7x5 xc: -fx '(i+2*j)%4/3'
//   colour: -size 7x5 xc: -channel R -fx '40*i/255' -channel G -fx '60*j/255'
//                         -channel B -fx '20*(i+j)/255' +channel
// and the alphas, each as -alpha set -channel A -fx EXPRESSION +channel:
//   fading: '(255-30*i-10*j)/255'    gray key: '(i+2*j)%4==0?0:1'
//   colour key: 'i+j==0?0:1'          holes: '(i+j)%3==0?0:1'
// The functions below give the same pixels.

TBGRA Bw(int x, int y)
{
    const uint8_t level = (x + y) % 2 ? 255 : 0;
    return {level, level, level, 255};
}

TBGRA Gray(int x, int y)
{
    const auto level = static_cast<uint8_t>(85 * ((x + 2 * y) % 4));
    return {level, level, level, 255};
}

TBGRA Colour(int x, int y)
{
    return {static_cast<uint8_t>(20 * (x + y)), static_cast<uint8_t>(60 * y), static_cast<uint8_t>(40 * x), 255};
}

TBGRA WithAlpha(TBGRA pixel, int alpha)
{
    pixel.A = static_cast<uint8_t>(alpha);
    return pixel;
}

int Fading(int x, int y)
{
    return 255 - 30 * x - 10 * y;
}

TBGRA GrayFading(int x, int y) { return WithAlpha(Gray(x, y), Fading(x, y)); }
TBGRA ColourFading(int x, int y) { return WithAlpha(Colour(x, y), Fading(x, y)); }
TBGRA GrayKeyed(int x, int y) { return WithAlpha(Gray(x, y), (x + 2 * y) % 4 == 0 ? 0 : 255); }
TBGRA ColourKeyed(int x, int y) { return WithAlpha(Colour(x, y), x + y == 0 ? 0 : 255); }
TBGRA ColourHoles(int x, int y) { return WithAlpha(Colour(x, y), (x + y) % 3 == 0 ? 0 : 255); }

struct TFixture {
    const char* Name;
    TPngColourType Type;
    int BitDepth;
    TBGRA (*Expected)(int x, int y);
};

std::ostream& operator<<(std::ostream& out, const TFixture& fixture)
{
    return out << fixture.Name;
}


TBytes FixtureBytes(const std::string& name)
{
    TMemoryStream stream;
    stream.LoadFromFile(std::string(ZV_TEST_DATA) + "/ico/png/" + name);
    return stream.TakeData();
}

class PngFixtureTest : public testing::TestWithParam<TFixture> {};

TEST_P(PngFixtureTest, DecodesToTheSourcePixels)
{
    const TFixture& fixture = GetParam();
    const TPngImage image = DecodePngImage(FixtureBytes(fixture.Name));

    // The header shows that the fixture holds the format its row names.
    EXPECT_EQ(image.Header.ColourType, fixture.Type);
    EXPECT_EQ(image.Header.BitDepth, fixture.BitDepth);
    EXPECT_EQ(image.Header.Interlaced, std::string_view(fixture.Name).find("interlaced") != std::string_view::npos);
    ASSERT_EQ(image.Pixels.size(), static_cast<size_t>(image.Header.Width) * image.Header.Height);
    for (int y = 0; y < image.Header.Height; ++y)
        for (int x = 0; x < image.Header.Width; ++x)
            ASSERT_EQ(image.Pixels[static_cast<size_t>(y) * image.Header.Width + x], fixture.Expected(x, y))
                << "at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    ColourTypesAndDepths, PngFixtureTest,
    testing::Values(TFixture{"gray_1.png", TPngColourType::Gray, 1, Bw},
                    TFixture{"gray_2.png", TPngColourType::Gray, 2, Gray},
                    TFixture{"gray_4.png", TPngColourType::Gray, 4, Gray},
                    TFixture{"gray_8.png", TPngColourType::Gray, 8, Gray},
                    TFixture{"gray_16.png", TPngColourType::Gray, 16, Gray},
                    TFixture{"gray_2_interlaced.png", TPngColourType::Gray, 2, Gray},
                    TFixture{"gray_8_trns.png", TPngColourType::Gray, 8, GrayKeyed},
                    TFixture{"gray_alpha_8.png", TPngColourType::GrayAlpha, 8, GrayFading},
                    TFixture{"gray_alpha_16.png", TPngColourType::GrayAlpha, 16, GrayFading},
                    TFixture{"rgb_8.png", TPngColourType::RGB, 8, Colour},
                    TFixture{"rgb_16_interlaced.png", TPngColourType::RGB, 16, Colour},
                    TFixture{"rgb_8_trns.png", TPngColourType::RGB, 8, ColourKeyed},
                    TFixture{"rgba_8.png", TPngColourType::RGBA, 8, ColourFading},
                    TFixture{"rgba_16.png", TPngColourType::RGBA, 16, ColourFading},
                    TFixture{"rgba_8_interlaced.png", TPngColourType::RGBA, 8, ColourFading},
                    // 3 x 2: four of the seven passes are empty.
                    TFixture{"rgba_8_interlaced_3x2.png", TPngColourType::RGBA, 8, ColourFading},
                    TFixture{"palette_1.png", TPngColourType::Palette, 1, Bw},
                    TFixture{"palette_2.png", TPngColourType::Palette, 2, Gray},
                    TFixture{"palette_4.png", TPngColourType::Palette, 4, Gray},
                    TFixture{"palette_8.png", TPngColourType::Palette, 8, Colour},
                    TFixture{"palette_8_interlaced.png", TPngColourType::Palette, 8, Colour},
                    TFixture{"palette_8_trns.png", TPngColourType::Palette, 8, ColourHoles}),
    [](const testing::TestParamInfo<TFixture>& info) {
        std::string name = info.param.Name;
        name.resize(name.size() - 4);
        return name;
    });

// --- PNGs built here, for what ImageMagick does not write -------------------

const TBytes kIend = Iend();

// Gray and alpha, 8 bits, 2 x 6: a row per filter, the values worked out by
// hand. The sums overflow a byte (Up wraps, Average must not), and Paeth picks
// each of its three neighbours and breaks both kinds of tie.
const TBytes kFilteredRows = {
    0, 10, 200, 30, 100,   // None
    1, 5, 50, 7, 1,        // Sub: the left pixel is 2 bytes back
    2, 250, 2, 240, 250,   // Up
    3, 4, 4, 4, 4,         // Average
    4, 224, 234, 1, 1,     // Paeth: up, up, up (tied with up-left), left (tied with up-left)
    4, 159, 0, 1, 1,       // Paeth: up, up, up-left, up
};
const std::vector<TBGRA> kFilteredPixels = {
    {10, 10, 10, 200},   {30, 30, 30, 100},   {5, 5, 5, 50},       {12, 12, 12, 51},
    {255, 255, 255, 52}, {252, 252, 252, 45}, {131, 131, 131, 30}, {195, 195, 195, 41},
    {99, 99, 99, 8},     {196, 196, 196, 9},  {2, 2, 2, 8},        {100, 100, 100, 10},
};

// The compressed data cut into IDAT chunks of PieceSize bytes, with an
// ancillary chunk in front that the decoder must skip.
TBytes FilteredRowsPng(size_t pieceSize)
{
    const TBytes compressed = Deflate(kFilteredRows);
    std::vector<TBytes> chunks = {Ihdr(2, 6, 8, 4), Chunk("tEXt", {'a', 0, 'b'})};
    for (size_t start = 0; start < compressed.size(); start += pieceSize) {
        const size_t end = std::min(compressed.size(), start + pieceSize);
        chunks.push_back(Chunk("IDAT", TBytes(compressed.begin() + static_cast<ptrdiff_t>(start),
                                              compressed.begin() + static_cast<ptrdiff_t>(end))));
    }
    chunks.push_back(kIend);
    return Png(chunks);
}

TEST(PngFiltersTest, UndoesAllFiveFiltersWhetherTheDataIsInOneChunkOrMany)
{
    for (const size_t pieceSize : {size_t{1} << 20, size_t{1}, size_t{3}}) {
        SCOPED_TRACE("IDAT pieces of " + std::to_string(pieceSize) + " bytes");
        const TPngImage image = DecodePngImage(FilteredRowsPng(pieceSize));
        EXPECT_EQ(image.Header.Width, 2);
        EXPECT_EQ(image.Header.Height, 6);
        EXPECT_EQ(image.Pixels, kFilteredPixels);
    }
}

// Image data the image does not need is ignored, however long.
TEST(PngImageDataTest, DataBeyondTheImageIsIgnored)
{
    const TBytes longer = {0, 1, 2, 0, 3, 4, 0, 9, 9, 9, 9, 9};
    const TPngImage image = DecodePngImage(Png({Ihdr(2, 2, 8, 0), Idat(longer), Idat({1, 2}), kIend}));
    EXPECT_EQ(image.Pixels, (std::vector<TBGRA>{{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}, {4, 4, 4, 255}}));
}

// One row of pixels with a tRNS colour; a pixel is transparent only where every
// stored value, all 16 bits of it, equals the key.
struct TKeyCase {
    const char* Name;
    TBytes Header;
    TBytes Key;
    TBytes Row;
    std::vector<uint8_t> Alphas;
};

TEST(PngTransparencyTest, KeyMatchesOnlyTheExactStoredColour)
{
    const TKeyCase cases[] = {
        {"RGB, 8 bits", Ihdr(4, 1, 8, 2), {0, 1, 0, 2, 0, 3},
         {0, 1, 2, 3, 1, 9, 3, 9, 2, 3, 1, 2, 9}, {0, 255, 255, 255}},
        {"RGB, 16 bits", Ihdr(2, 1, 16, 2), {1, 2, 3, 4, 5, 6},
         {0, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 7}, {0, 255}},
        {"gray, 16 bits", Ihdr(2, 1, 16, 0), {0x12, 0x34}, {0, 0x12, 0x34, 0x12, 0x35}, {0, 255}},
        {"gray, 2 bits", Ihdr(4, 1, 2, 0), {0, 2}, {0, 0b00'01'10'11}, {255, 255, 0, 255}},
    };
    for (const TKeyCase& keyCase : cases) {
        SCOPED_TRACE(keyCase.Name);
        const TPngImage image =
            DecodePngImage(Png({keyCase.Header, Chunk("tRNS", keyCase.Key), Idat(keyCase.Row), kIend}));
        std::vector<uint8_t> alphas;
        for (const TBGRA& pixel : image.Pixels)
            alphas.push_back(pixel.A);
        EXPECT_EQ(alphas, keyCase.Alphas);
    }
}

// --- Corrupt data -----------------------------------------------------------

// Gray, 8 bits, 2 x 2.
const TBytes kGrayRows = {0, 1, 2, 0, 3, 4};

TBytes GrayPng(const TBytes& scanlines)
{
    return Png({Ihdr(2, 2, 8, 0), Idat(scanlines), kIend});
}

TBytes PalettePng(const TBytes& palette, const std::vector<TBytes>& extraChunks = {})
{
    std::vector<TBytes> chunks = {Ihdr(2, 1, 8, 3)};
    if (!palette.empty())
        chunks.push_back(Chunk("PLTE", palette));
    chunks.insert(chunks.end(), extraChunks.begin(), extraChunks.end());
    chunks.push_back(Idat({0, 0, 1}));
    chunks.push_back(kIend);
    return Png(chunks);
}

TBytes Changed(TBytes bytes, size_t position, uint8_t value)
{
    bytes.at(position) = value;
    return bytes;
}

TBytes CutTo(TBytes bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

struct TCorruptPng {
    const char* Name;
    std::function<TBytes()> Make;
    const char* MessagePart;
};

std::ostream& operator<<(std::ostream& out, const TCorruptPng& corrupt)
{
    return out << corrupt.Name;
}

class CorruptPngTest : public testing::TestWithParam<TCorruptPng> {};

TEST_P(CorruptPngTest, RaisesInvalidGraphicNamingTheFault)
{
    const TBytes bytes = GetParam().Make();
    try {
        DecodePngImage(bytes);
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message().rfind("PNG image is not valid: ", 0), 0u) << error.Message();
        EXPECT_NE(error.Message().find(GetParam().MessagePart), std::string::npos) << error.Message();
    }
}

// The valid GrayPng is 8 + 25 (IHDR) + IDAT + 12 (IEND) bytes; its IDAT data
// starts at 41.
constexpr size_t kIdatDataStart = 41;

INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptPngTest,
    testing::Values(
        TCorruptPng{"NoSignature", [] { return Changed(GrayPng(kGrayRows), 1, 'p'); }, "signature"},
        TCorruptPng{"BadCrc", [] { return Changed(GrayPng(kGrayRows), kIdatDataStart + 2, 0x55); }, "CRC of chunk IDAT"},
        TCorruptPng{"HeaderNotFirst", [] { return Png({Chunk("tEXt", {'a', 0}), Ihdr(2, 2, 8, 0), kIend}); },
                    "IHDR chunk is missing"},
        TCorruptPng{"ZeroWidth", [] { return Png({Ihdr(0, 2, 8, 0), kIend}); }, "out of range"},
        TCorruptPng{"OversizedHeader", [] { return Png({Ihdr(5000, 1, 8, 0), kIend}); }, "out of range"},
        TCorruptPng{"NegativeAsInt", [] { return Png({Ihdr(0x80000001u, 1, 8, 0), kIend}); }, "out of range"},
        TCorruptPng{"GrayDepth3", [] { return Png({Ihdr(2, 2, 3, 0), kIend}); }, "bit depth 3"},
        TCorruptPng{"RgbDepth4", [] { return Png({Ihdr(2, 2, 4, 2), kIend}); }, "bit depth 4"},
        TCorruptPng{"ColourType5", [] { return Png({Ihdr(2, 2, 8, 5), kIend}); }, "colour type 5"},
        TCorruptPng{"InterlaceMethod2", [] { return Png({Ihdr(2, 2, 8, 0, 2), kIend}); }, "interlace"},
        // Byte 33 starts the length of the chunk after IHDR.
        TCorruptPng{"ChunkLengthAboveTheLimit", [] { return Changed(GrayPng(kGrayRows), 33, 0x80); },
                    "longer than PNG allows"},
        TCorruptPng{"PaletteLengthPastTheEnd", [] { return Changed(PalettePng({1, 2, 3}), 33, 0x7F); },
                    "runs past the end"},
        TCorruptPng{"AncillaryLengthPastTheEnd",
                    [] { return Changed(Png({Ihdr(2, 2, 8, 0), Chunk("tEXt", {'a', 0}), kIend}), 33, 0x7F); },
                    "before the IEND"},
        TCorruptPng{"TruncatedImageData", [] { return CutTo(GrayPng(kGrayRows), kIdatDataStart + 4); },
                    "incomplete"},
        TCorruptPng{"NoEndChunk", [] { return Png({Ihdr(2, 2, 8, 0), Idat(kGrayRows)}); }, "before the IEND"},
        TCorruptPng{"TooLittleData", [] { return GrayPng(CutTo(kGrayRows, 5)); }, "ends before the image"},
        TCorruptPng{"BytesAfterTheStream",
                    [] {
                        TBytes compressed = Deflate(kGrayRows);
                        compressed.push_back(0);
                        return Png({Ihdr(2, 2, 8, 0), Chunk("IDAT", compressed), kIend});
                    },
                    "bytes follow"},
        TCorruptPng{"NotDeflate", [] { return Png({Ihdr(2, 2, 8, 0), Chunk("IDAT", {1, 2, 3, 4}), kIend}); },
                    "corrupt"},
        TCorruptPng{"UnknownFilter", [] { return GrayPng({0, 1, 2, 5, 3, 4}); }, "filter 5"},
        TCorruptPng{"IndexBeyondPalette", [] { return PalettePng({9, 9, 9}); }, "beyond the palette"},
        TCorruptPng{"PaletteMissing", [] { return PalettePng({}); }, "palette is missing"},
        TCorruptPng{"PaletteLengthNotTriples", [] { return PalettePng({1, 2, 3, 4}); }, "palette is not valid"},
        TCorruptPng{"TransparencyLongerThanPalette",
                    [] { return PalettePng({1, 2, 3, 4, 5, 6}, {Chunk("tRNS", {0, 0, 0})}); }, "transparency"},
        TCorruptPng{"GrayKeyOfWrongSize",
                    [] { return Png({Ihdr(2, 2, 8, 0), Chunk("tRNS", {0}), Idat(kGrayRows), kIend}); },
                    "transparency"},
        TCorruptPng{"UnknownCriticalChunk",
                    [] { return Png({Ihdr(2, 2, 8, 0), Chunk("ABCD", {}), Idat(kGrayRows), kIend}); },
                    "unexpected chunk ABCD"}),
    [](const testing::TestParamInfo<TCorruptPng>& info) { return std::string(info.param.Name); });

}  // namespace
