#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "app/picture_loading.h"
#include "imaging/format_registry.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "formats/png/png_graphic.h"
#include "tests/png_test_files.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

std::string Fixture(const std::string& name)
{
    return std::string(ZV_TEST_DATA) + "/png/" + name;
}

std::unique_ptr<TPNGGraphic> LoadBytes(const TPngBytes& bytes)
{
    TMemoryStream stream(bytes);
    auto graphic = std::make_unique<TPNGGraphic>();
    graphic->LoadFromStream(stream);
    return graphic;
}

std::string LoadFailure(const TPngBytes& bytes)
{
    try {
        LoadBytes(bytes);
    } catch (const Exception& error) {
        return error.Message();
    }
    return "(loaded)";
}

// The largest difference between two pixel dumps of equal size.
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// Each fixture was made by the tool its name starts with (commands in
// tests/data/png/README), and its .rgb file holds what ImageMagick shows of it
// over white:
//   /usr/bin/convert NAME.png -background white -flatten -depth 8 rgb:NAME.rgb
// Tolerance 1 where 16-bit samples are reduced (the reader truncates, as the
// colour manager does; ImageMagick rounds) or partial alpha is laid over
// white (ImageMagick rounds through 16 bits first).
struct TFixture {
    const char* Name;
    int Tolerance;
};

constexpr TFixture kFixtures[] = {
    {"im_gray_1.png", 0},         {"im_gray_2_interlaced.png", 0},
    {"im_gray_4.png", 0},         {"im_gray_16.png", 1},
    {"im_rgb_8.png", 0},          {"im_rgb_16_interlaced.png", 1},
    {"im_rgba_8.png", 1},         {"im_rgba_16_interlaced.png", 1},
    {"im_gray_alpha_8.png", 1},   {"im_gray_alpha_16_interlaced.png", 1},
    {"im_palette_4.png", 0},      {"im_palette_8_trns.png", 1},
    {"im_1x1.png", 1},            {"pnm_gray_2.png", 0},
    {"pnm_rgb_16.png", 1},        {"pnm_rgb_trns.png", 0},
    {"pnm_bkgd_interlaced.png", 0}, {"pil_palette_trns.png", 1},
    {"pil_gray_trns.png", 0},     {"pil_gray_alpha.png", 1},
    {"pil_1x1_rgba.png", 1},      {"pil_bilevel.png", 0},
    {"pil_split_idat.png", 0},
};

TEST(PNGGraphic, ShowsWhatOtherProgramsWriteAsTheyLookOverWhite)
{
    for (const TFixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.Name);
        const std::string path = Fixture(fixture.Name);
        EXPECT_EQ(GlobalFormatList->ClassFromContent(path), TPNGGraphic::StaticClass());
        const std::unique_ptr<TPicture> picture = LoadPicture(path);
        ASSERT_EQ(picture->Graphic()->ClassType(), TPNGGraphic::StaticClass());
        const std::vector<uint8_t> pixels = PixelsAsRGB(static_cast<const TBitmap&>(*picture->Graphic()));
        const std::vector<uint8_t> expected = ReadWholeFile(ExpectedRGBFileOf(path));
        ASSERT_EQ(pixels.size(), expected.size());
        EXPECT_LE(LargestDifference(pixels, expected), fixture.Tolerance);
    }
}

TEST(PNGGraphic, KeepsTheBitmapLayoutOfEachColourType)
{
    // pnm_gray_2.png: 2-bit gray, first row 0 1 2 3 0, becomes 4-bit pixels.
    const auto gray2 = LoadBytes(ReadWholeFile(Fixture("pnm_gray_2.png")));
    EXPECT_EQ(gray2->PixelFormat(), pf4bit);
    EXPECT_EQ(gray2->Palette().size(), 16u);
    EXPECT_EQ(gray2->ScanLine(0)[0], 0x05);
    EXPECT_EQ(gray2->ScanLine(0)[1], 0xAF);

    const struct {
        const char* Name;
        TPixelFormat Format;
        size_t PaletteSize;
    } cases[] = {
        {"im_gray_16.png", pf8bit, 256},   {"pil_gray_alpha.png", pf8bit, 256},
        {"im_palette_4.png", pf4bit, 5},  // its PLTE entries
        {"pil_bilevel.png", pf1bit, 2},    {"im_rgb_16_interlaced.png", pf24bit, 0},
        {"im_rgba_8.png", pf32bit, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto graphic = LoadBytes(ReadWholeFile(Fixture(c.Name)));
        EXPECT_EQ(graphic->PixelFormat(), c.Format);
        EXPECT_EQ(graphic->Palette().size(), c.PaletteSize);
    }
    // Alpha is laid over white, so the bitmap says every pixel is opaque.
    const auto rgba = LoadBytes(ReadWholeFile(Fixture("im_rgba_8.png")));
    for (int y = 0; y < rgba->Height(); ++y)
        for (int x = 0; x < rgba->Width(); ++x)
            ASSERT_EQ(rgba->ScanLine(y)[4 * x + 3], 255);
}

TEST(PNGGraphic, AppliesTheFileGamma)
{
    // pnm_gray_2's ImageMagick pixels through the gamma of pnm_gamma_text.png
    // (gAMA 0.5, shown on a 2.2 screen): the same 2-bit levels.
    auto reader = std::make_unique<TPNGGraphic>();
    TMemoryStream gammaFile(ReadWholeFile(Fixture("pnm_gamma_text.png")));
    reader->LoadFromStream(gammaFile);
    const std::vector<uint8_t> plain = ReadWholeFile(Fixture("pnm_gamma_text.rgb"));
    std::vector<uint8_t> expected;
    for (const uint8_t level : plain)
        expected.push_back(static_cast<uint8_t>(std::lround(255 * std::pow(level / 255.0, 1 / 1.1))));
    EXPECT_LE(LargestDifference(PixelsAsRGB(*reader), expected), 0);
    EXPECT_NE(PixelsAsRGB(*reader), plain);

    // The same reader with a file without gamma leaves the levels alone.
    TMemoryStream plainFile(ReadWholeFile(Fixture("pnm_gray_2.png")));
    reader->LoadFromStream(plainFile);
    EXPECT_EQ(PixelsAsRGB(*reader), ReadWholeFile(Fixture("pnm_gray_2.rgb")));
}

// Gray, 8 bits, 2 x 2.
const TPngBytes kGrayRows = {0, 10, 20, 0, 30, 40};
const std::vector<uint8_t> kGrayPixels = {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40};

TPngBytes WithBrokenCrc(TPngBytes chunk)
{
    chunk.back() ^= 1;
    return chunk;
}

TEST(PNGGraphic, ReadsChunksWhateverTheirLetterCaseAndSkipsAncillaryOnes)
{
    const std::vector<std::vector<TPngBytes>> files = {
        {Ihdr(2, 2, 8, 0), Chunk("idat", Deflate(kGrayRows)), Chunk("Iend", {})},
        // An ancillary chunk is skipped without a CRC test.
        {Ihdr(2, 2, 8, 0), WithBrokenCrc(Chunk("tEXt", {'a', 0, 'b'})), Idat(kGrayRows), Iend()},
        // The palette that an RGB file may suggest is read and ignored.
        {Ihdr(2, 2, 8, 0), Chunk("PLTE", {1, 2, 3}), Idat(kGrayRows), Iend()},
        // Image data in many chunks, empty ones among them.
        {Ihdr(2, 2, 8, 0), Chunk("IDAT", {}), Idat(kGrayRows), Chunk("IDAT", {}), Iend()},
    };
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PixelsAsRGB(*LoadBytes(Png(files[i]))), kGrayPixels);
    }
}

// The header gives the gamma that decoding applies: that of a gAMA chunk
// before the image data. Decoding takes no later one (PNG puts gAMA first),
// so the header does not look beyond the first image data chunk, nor test
// the CRC of what follows it.
TEST(PNGGraphic, HeaderGammaIsThatOfAChunkBeforeTheImageData)
{
    const TPngBytes halfGamma = Chunk("gAMA", BigEndian32(50000));
    const struct {
        const char* Name;
        std::vector<TPngBytes> Chunks;
        float Gamma;
    } cases[] = {
        {"none", {Ihdr(2, 2, 8, 0), Idat(kGrayRows), Iend()}, 1.0f},
        {"before", {Ihdr(2, 2, 8, 0), halfGamma, Idat(kGrayRows), Iend()}, 0.5f},
        {"after", {Ihdr(2, 2, 8, 0), Idat(kGrayRows), halfGamma, Iend()}, 1.0f},
        {"after, damaged", {Ihdr(2, 2, 8, 0), Idat(kGrayRows), WithBrokenCrc(halfGamma), Iend()}, 1.0f},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(Png(c.Chunks));
        TPNGGraphic graphic;
        ASSERT_TRUE(graphic.ReadHeader(stream, 0)) << c.Name;
        EXPECT_EQ(graphic.Props.GammaValue, c.Gamma) << c.Name;
    }
    // Decoding leaves the pixels of a file with a late gAMA alone.
    EXPECT_EQ(PixelsAsRGB(*LoadBytes(Png(cases[2].Chunks))), kGrayPixels);
}

TEST(PNGGraphic, InterlacedImageOnePixelWideSkipsTheEmptyPasses)
{
    // 1 x 8 gray: pass 1 has row 0, pass 3 row 4, pass 5 rows 2 and 6, pass 7
    // the odd rows; passes 2, 4 and 6 have no column.
    const TPngBytes rows = {0, 0, 0, 40, 0, 20, 0, 60, 0, 10, 0, 30, 0, 50, 0, 70};
    const std::vector<uint8_t> pixels = PixelsAsRGB(*LoadBytes(Png({Ihdr(1, 8, 8, 0, 1), Idat(rows), Iend()})));
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(pixels[3 * y], 10 * y) << y;
}

TEST(PNGGraphic, TransparentColourMatchesAllSixteenBits)
{
    // 16-bit gray key 0x1234: 0x1235 is a neighbour of the same 8-bit level.
    const TPngBytes rows = {0, 0x12, 0x34, 0x12, 0x35};
    const auto graphic = LoadBytes(Png({Ihdr(2, 1, 16, 0), Chunk("tRNS", {0x12, 0x34}), Idat(rows), Iend()}));
    EXPECT_EQ(PixelsAsRGB(*graphic), (std::vector<uint8_t>{255, 255, 255, 18, 18, 18}));
}

// Image data stored without compression, so cutting the chunk after N bytes
// of the zlib stream leaves N - 7 bytes of rows (2 header and 5 block bytes).
TPngBytes StoredImageData(const TPngBytes& rows, size_t keptRowBytes)
{
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    TPngBytes stored(size);
    compress2(stored.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 0);
    stored.resize(7 + keptRowBytes);
    return stored;
}

TEST(PNGGraphic, ImageDataThatEndsEarlyWarnsAndLeavesTheRowsItNeverReachedWhite)
{
    // A cut-off download: 3 x 3 RGB, the file ends after the first row and a
    // half.
    TPngBytes rows;
    for (int y = 0; y < 3; ++y) {
        rows.push_back(0);
        for (int i = 0; i < 9; ++i)
            rows.push_back(static_cast<uint8_t>(10 * y + i));
    }
    TPngBytes cut = Png({Ihdr(3, 3, 8, 2), Chunk("IDAT", StoredImageData(rows, 15))});
    cut.resize(cut.size() - 4);  // no CRC either
    TWarningLog warnings;
    const std::vector<uint8_t> pixels = PixelsAsRGB(*LoadBytes(cut));
    EXPECT_EQ(warnings.Texts().size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 9), std::vector<uint8_t>(rows.begin() + 1, rows.begin() + 10));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 9, pixels.end()), std::vector<uint8_t>(18, 255));

    // Interlaced: what pass 1 brought to row 0 is there, the rest of that row
    // keeps the bKGD fill, rows no pass reached are white.
    TPngBytes passOne = {0, 1, 2, 3};
    TPngBytes interlaced = Png({Ihdr(8, 8, 8, 2, 1), Chunk("bKGD", {0, 0, 0, 128, 0, 255}),
                                Chunk("IDAT", StoredImageData(passOne, 4)), Iend()});
    const auto graphic = LoadBytes(interlaced);
    EXPECT_EQ(graphic->PixelColor(0, 0), RGBColor(1, 2, 3));
    EXPECT_EQ(graphic->PixelColor(5, 0), RGBColor(0, 128, 255));
    EXPECT_EQ(graphic->PixelColor(0, 1), clWhite);
    EXPECT_EQ(graphic->PixelColor(7, 7), clWhite);
}

struct TFailure {
    const char* Name;
    std::function<TPngBytes()> Make;
    const char* Message;
};

TEST(PNGGraphic, DamagedFilesFailWithTheReadersMessages)
{
    const auto gray = [](const std::vector<TPngBytes>& middle) {
        std::vector<TPngBytes> chunks = {Ihdr(2, 2, 8, 0)};
        chunks.insert(chunks.end(), middle.begin(), middle.end());
        chunks.push_back(Iend());
        return Png(chunks);
    };
    const TPngBytes compressed = Deflate(kGrayRows);
    const TFailure failures[] = {
        {"NoSignature", [] { return TPngBytes{1, 2, 3, 4, 5, 6, 7, 8, 9}; },
         "Cannot load image. Invalid or unexpected PNG image format."},
        {"HeaderNotFirst", [] { return Png({Chunk("tEXt", {'a', 0}), Ihdr(2, 2, 8, 0), Iend()}); },
         "Cannot load image. Invalid or unexpected PNG image format."},
        {"ZeroWidth", [] { return Png({Ihdr(0, 2, 8, 0), Iend()}); },
         "Cannot load image. Invalid or unexpected PNG image format."},
        {"LengthAboveTheLimit", [&] { return gray({BigEndian32(0x80000000u), Idat(kGrayRows)}); },
         "Cannot load image. Invalid or unexpected PNG image format."},
        {"GrayDepth3", [] { return Png({Ihdr(2, 2, 3, 0), Iend()}); }, "Invalid color format in PNG file."},
        {"ColourType5", [] { return Png({Ihdr(2, 2, 8, 5), Iend()}); }, "Invalid color format in PNG file."},
        {"CompressionMethod1",
         [] {
             TPngBytes header = {0, 0, 0, 2, 0, 0, 0, 2, 8, 0, 1, 0, 0};
             return Png({Chunk("IHDR", header), Iend()});
         },
         "Cannot load image. The compression scheme is not supported for PNG files."},
        {"ImageDataCrc", [&] { return gray({WithBrokenCrc(Idat(kGrayRows))}); },
         "Cannot load image. CRC error found in PNG file."},
        {"GammaCrc", [&] { return gray({WithBrokenCrc(Chunk("gAMA", BigEndian32(45455))), Idat(kGrayRows)}); },
         "Cannot load image. CRC error found in PNG file."},
        {"CorruptDeflate", [&] { return gray({Chunk("IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF})}); },
         "Cannot load image. Compression error found in PNG file."},
        {"UnknownFilter", [&] { return gray({Idat({0, 1, 2, 5, 3, 4})}); },
         "Cannot load image. Compression error found in PNG file."},
        {"StreamEndsBeforeTheImage", [&] { return gray({Idat({0, 1, 2})}); },
         "Cannot load image. Extra compressed data found in PNG file."},
        {"BytesAfterTheStream",
         [&] {
             TPngBytes longer = compressed;
             longer.push_back(7);
             return gray({Chunk("IDAT", longer)});
         },
         "Cannot load image. Extra compressed data found in PNG file."},
        {"PaletteLengthNotTriples", [&] { return gray({Chunk("PLTE", {1, 2, 3, 4}), Idat(kGrayRows)}); },
         "Cannot load image. Palette in PNG file is invalid."},
        {"PaletteMissing", [] { return Png({Ihdr(2, 1, 8, 3), Idat({0, 0, 0}), Iend()}); },
         "Cannot load image. Palette in PNG file is invalid."},
        {"UnknownCriticalChunk", [&] { return gray({Chunk("CRIT", {}), Idat(kGrayRows)}); },
         "Cannot load PNG image. Unexpected but critical chunk detected."},
        {"SizeTheFileCannotHold", [] { return Png({Ihdr(60000, 60000, 8, 2), Idat({0}), Iend()}); },
         "Cannot load image. Its size of 60000 x 60000 pixels does not fit the PNG file."},
    };
    for (const TFailure& failure : failures) {
        SCOPED_TRACE(failure.Name);
        EXPECT_EQ(LoadFailure(failure.Make()), failure.Message);
    }
}

// iCCP and sRGB outrank gAMA; a gAMA alone still applies. One RGB pixel
// (200, 100, 50); the Adobe RGB result is LittleCMS's own
// (transicc -t0 -b -i a98.icc), the profiles Ghostscript's.
TEST(PNGGraphic, ColourSpaceChunksOutrankTheGamma)
{
    const TPngBytes rows = {0, 200, 100, 50};
    const TPngBytes gammaOne = Chunk("gAMA", BigEndian32(100000));
    const auto iccp = [](const std::vector<uint8_t>& profile) {
        TPngBytes data = {'p', 0, 0};
        const TPngBytes deflated = Deflate(profile);
        data.insert(data.end(), deflated.begin(), deflated.end());
        return Chunk("iCCP", data);
    };
    const auto profile = [](const char* name) { return ReadWholeFile(std::string(ZV_TEST_DATA) + "/colour/" + name); };
    const TPngBytes brokenIccp = Chunk("iCCP", {'p', 0, 0, 1, 2, 3});
    // A file gamma of 1.0 on a 2.2 display.
    const auto corrected = [](int v) { return uint8_t(std::lround(255 * std::pow(v / 255.0, 1 / 2.2))); };
    const struct {
        const char* Name;
        std::vector<TPngBytes> Ancillary;
        std::vector<uint8_t> RGB;
        size_t Warnings;
    } cases[] = {
        {"gAMA alone", {gammaOne}, {corrected(200), corrected(100), corrected(50)}, 0},
        {"sRGB after gAMA", {gammaOne, Chunk("sRGB", {0})}, {200, 100, 50}, 0},
        {"iCCP of sRGB before gAMA", {iccp(profile("srgb.icc")), gammaOne}, {200, 100, 50}, 0},
        {"iCCP of Adobe RGB", {gammaOne, iccp(profile("a98.icc"))}, {227, 100, 42}, 0},
        {"iCCP that does not inflate", {brokenIccp, gammaOne}, {200, 100, 50}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TPngBytes> chunks = {Ihdr(1, 1, 8, 2)};
        chunks.insert(chunks.end(), c.Ancillary.begin(), c.Ancillary.end());
        chunks.insert(chunks.end(), {Idat(rows), Iend()});
        TShownWarnings warnings;
        const std::vector<uint8_t> pixels = PixelsAsRGB(*LoadBytes(Png(chunks)));
        EXPECT_LE(LargestDifference(pixels, c.RGB), 1);
        EXPECT_EQ(warnings.Texts.size(), c.Warnings);
    }
}

}  // namespace
