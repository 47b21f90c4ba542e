#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "imaging/format_registry.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "readers/pcd_graphic.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"
#include "tests/readers/reader_test_support.h"

namespace {

const std::string Folder = std::string(ZV_TEST_DATA) + "/pcd/";
const std::string Damaged =
    "The Photo-CD file is damaged or cut short: the parts of the image it does not hold are left white.";
const std::string Overview =
    "Cannot load image. This is a Photo-CD overview file, which holds only thumbnails of other images; "
    "load the image's own PCD file instead.";

constexpr int Width = 768;
constexpr int Height = 512;
constexpr size_t Sector = 2048;
constexpr size_t RowPairBytes = 2 * Width + Width;
constexpr int RotationOffset = 3586;
// ImageMagick converts through a table of its own in 16-bit steps, so about one component in ten rounds to
// the neighbouring level; colours off by a scale factor or an offset differ by 20 levels and more.
constexpr int ImageMagickTolerance = 1;
// Chroma at these values is neutral in Photo YCC: every pixel is the gray of its luma.
constexpr uint8_t NeutralChroma1 = 156;
constexpr uint8_t NeutralChroma2 = 137;

// A luma level that tells the pixels of a row and of a column apart.
uint8_t LumaAt(int x, int y)
{
    return uint8_t((x * 7 + y * 3) % 251);
}

// An image file as the published layout has it: the "PCD_IPI" mark at the
// start of the second sector, the rotation in the attribute byte, and the
// Base image from sector 96 on, RowPairs row pairs of it (all 256 when
// complete) plus ExtraBytes of the next pair.
TBytes PhotoCDFile(uint8_t rotation, int rowPairs = Height / 2, size_t extraBytes = 0)
{
    TBytes bytes(96 * Sector, 0xFF);
    std::fill(bytes.begin() + Sector, bytes.begin() + 3 * Sector, 0);
    std::copy_n("PCD_IPI", 7, bytes.begin() + Sector);
    bytes[RotationOffset] = rotation;
    for (int n = 0; n < 2 * rowPairs; n += 2) {
        for (int row : {n, n + 1})
            for (int x = 0; x < Width; ++x)
                bytes.push_back(LumaAt(x, row));
        bytes.insert(bytes.end(), Width / 2, NeutralChroma1);
        bytes.insert(bytes.end(), Width / 2, NeutralChroma2);
    }
    bytes.insert(bytes.end(), extraBytes, 0);
    return bytes;
}

TBytes Inflated(const std::string& path, size_t size)
{
    const TBytes packed = ReadWholeFile(path);
    TBytes bytes(size);
    uLongf length = size;
    EXPECT_EQ(uncompress(bytes.data(), &length, packed.data(), packed.size()), Z_OK);
    EXPECT_EQ(length, size);
    return bytes;
}

// Where bitmap pixel (X, Y) comes from in the stored picture: flag 1 turns
// it a quarter to the left, 3 a quarter to the right, 2 upside down.
struct TSourcePixel {
    int X;
    int Y;
};

TSourcePixel SourceOf(uint8_t rotation, int x, int y)
{
    switch (rotation) {
    case 1: return {Width - 1 - y, x};
    case 2: return {Width - 1 - x, Height - 1 - y};
    case 3: return {y, Height - 1 - x};
    default: return {x, y};
    }
}

// The stored picture's pixels (RGB, row by row) turned as Rotation says.
TBytes Turned(const TBytes& rgb, uint8_t rotation)
{
    const bool quarter = rotation % 2 == 1;
    const int width = quarter ? Height : Width, height = quarter ? Width : Height;
    TBytes turned;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const TSourcePixel from = SourceOf(rotation, x, y);
            const size_t at = 3 * (size_t(from.Y) * Width + size_t(from.X));
            turned.insert(turned.end(), rgb.begin() + at, rgb.begin() + at + 3);
        }
    return turned;
}

// The gray pictures of the built files: each pixel's luma, RowsHeld rows of it.
TBytes GrayPicture(int rowsHeld)
{
    TBytes rgb;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            rgb.insert(rgb.end(), 3, y < rowsHeld ? LumaAt(x, y) : 255);
    return rgb;
}

TEST(PCDGraphic, ProbeWantsAMarkAndMoreThanTheHeader)
{
    const TBytes image = PhotoCDFile(0, 0);
    TBytes overview(6145, 0);
    std::copy_n("PCD_OPA", 7, overview.begin());
    TBytes lowerCase = image;
    std::copy_n("pcd", 3, lowerCase.begin() + Sector);
    const struct {
        const char* Name;
        TBytes Bytes;
        bool Claimed;
    } cases[] = {
        {"image file", image, true},
        {"overview file", overview, true},
        {"6144 bytes", TBytes(overview.begin(), overview.end() - 1), false},
        {"mark in lower case", lowerCase, false},
        {"no mark", TBytes(8000, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream(TBytes(5, 0) + c.Bytes);
        stream.SetPosition(5);
        EXPECT_EQ(TPCDGraphic::ProbeStream(stream), c.Claimed);
        EXPECT_EQ(stream.Position(), 5);
    }
}

TEST(PCDGraphic, HeaderDescribesTheResolutionAsked)
{
    TBytes bytes = PhotoCDFile(1, 0);
    bytes[10] = 1;
    bytes[11] = 2;
    const struct {
        uint32_t Index;
        int32_t Width;
        int32_t Height;
        TCompressionKind Compression;
    } cases[] = {
        {0, 128, 192, ckNone}, {2, 512, 768, ckNone}, {4, 2048, 3072, ckPhotoCDHuffman},
        {5, 4096, 6144, ckPhotoCDHuffman}, {7, 4096, 6144, ckPhotoCDHuffman},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Index);
        TMemoryStream stream(bytes);
        TPCDGraphic graphic;
        ASSERT_TRUE(graphic.ReadHeader(stream, c.Index));
        EXPECT_EQ(graphic.Props.PixelWidth, c.Width);  // the quarter turn exchanges the sides
        EXPECT_EQ(graphic.Props.PixelHeight, c.Height);
        EXPECT_EQ(graphic.Props.CompressionKind, c.Compression);
        EXPECT_EQ(graphic.Props.ColorModel, clrPhotoYCC);
        EXPECT_EQ(graphic.Props.RotationFlag, 1);
        EXPECT_EQ(graphic.Props.FrameCount, 0x0102);
        EXPECT_FALSE(graphic.Props.IsOverview);
    }
}

TEST(PCDGraphic, BuiltFilesGiveTheirLumaTurnedAsTheRotationSays)
{
    const TBytes gray = GrayPicture(Height);
    for (const uint8_t rotation : {0, 1, 2, 3, 0xFC | 1}) {
        SCOPED_TRACE(int(rotation));
        TShownWarnings warnings;
        const auto graphic = LoadWith<TPCDGraphic>(PhotoCDFile(rotation));
        const bool quarter = rotation % 2 == 1;
        EXPECT_EQ(graphic->Width(), quarter ? Height : Width);
        EXPECT_EQ(graphic->Height(), quarter ? Width : Height);
        EXPECT_TRUE(PixelsAsRGB(*graphic) == Turned(gray, rotation & 3));
        EXPECT_TRUE(warnings.Texts.empty());
    }
}

// quadrants.pcd.z: four flat colours written by ImageMagick 6.9.11, and its pixels as ImageMagick reads them
// (tests/data/pcd/make_fixtures.sh). Swapped or misplaced chroma differs by 50 levels and more.
TEST(PCDGraphic, ReadsWhatImageMagickWritesTurnedAsTheRotationSays)
{
    TBytes file = Inflated(Folder + "quadrants.pcd.z", 788480);
    const TBytes expected = Inflated(Folder + "quadrants.rgb.z", size_t(Width) * Height * 3);
    TMemoryStream stream(file);
    EXPECT_EQ(GlobalFormatList->ClassFromContent(stream), TPCDGraphic::StaticClass());
    // ImageMagick turns flags 1 and 3 the same way; it leaves flag 2 upright.
    for (const uint8_t rotation : {0, 1, 2, 3}) {
        SCOPED_TRACE(int(rotation));
        file[RotationOffset] = rotation;
        const TBytes pixels = PixelsAsRGB(*LoadWith<TPCDGraphic>(file));
        const TBytes turned = Turned(expected, rotation);
        ASSERT_EQ(pixels.size(), turned.size());
        EXPECT_LE(LargestDifference(pixels, turned), ImageMagickTolerance);
    }
}

// ycc_grid.pcd.z: a Base image built from the published layout by
// tests/data/pcd/make_fixtures.sh, 16 x 16 blocks of luma and chroma codes
// over the whole 8-bit range; ycc_grid.rgb.z: ImageMagick's pixels of it.
TEST(PCDGraphic, ColoursMatchImageMagickOverTheWholeCodeRange)
{
    const TBytes file = Inflated(Folder + "ycc_grid.pcd.z", 96 * Sector + Height / 2 * RowPairBytes);
    const TBytes expected = Inflated(Folder + "ycc_grid.rgb.z", size_t(Width) * Height * 3);
    const TBytes pixels = PixelsAsRGB(*LoadWith<TPCDGraphic>(file));
    ASSERT_EQ(pixels.size(), expected.size());
    EXPECT_LE(LargestDifference(pixels, expected), ImageMagickTolerance);
}

TEST(PCDGraphic, DataCutShortLeavesWhiteAndWarns)
{
    const struct {
        const char* Name;
        int RowPairs;
        size_t ExtraBytes;
        uint8_t Rotation;
    } cases[] = {
        {"in a row pair", 10, RowPairBytes - 1, 0},
        {"turned", 10, 5, 3},
        {"before the Base image", 0, 0, 2},
        {"after one pair", 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownWarnings warnings;
        TBytes bytes = PhotoCDFile(c.Rotation, c.RowPairs, c.ExtraBytes);
        if (c.RowPairs == 0)
            bytes.resize(3 * Sector + 1);
        EXPECT_TRUE(PixelsAsRGB(*LoadWith<TPCDGraphic>(bytes)) == Turned(GrayPicture(2 * c.RowPairs), c.Rotation));
        EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
    }
}

TEST(PCDGraphic, RefusesWhatItCannotRead)
{
    TBytes overview = PhotoCDFile(0);
    std::copy_n("PCD_OPA", 7, overview.begin());
    EXPECT_EQ(LoadFailureWith<TPCDGraphic>(overview), Overview);
    EXPECT_EQ(LoadFailureWith<TPCDGraphic>(TBytes(200000, 7)), "Cannot load image. Invalid or unexpected PCD image format.");
    EXPECT_EQ(LoadFailureWith<TPCDGraphic>(TBytes(100, 0)), "Cannot load image. Invalid or unexpected PCD image format.");
}

TEST(PCDGraphic, ReportsEachStageAndTheRowsTransferred)
{
    TPCDGraphic graphic;
    std::vector<std::string> stages;
    int loadingSteps = 0, transferSteps = 0;
    TRect lastArea;
    graphic.OnProgress = [&](TGraphic&, TProgressStage stage, uint8_t percent, bool redraw, const TRect& area,
                             const std::string& message) {
        if (stage == psStarting)
            stages.push_back(message);
        if (stage != psRunning)
            return;
        if (redraw) {
            EXPECT_EQ(percent, (transferSteps * 100 + Height / 2) / Height);
            ++transferSteps;
            lastArea = area;
        } else if (stages.back() == "Loading data...") {
            EXPECT_EQ(percent, (2 * loadingSteps * 100 + Height / 2) / Height);
            ++loadingSteps;
        }
    };
    TMemoryStream stream(PhotoCDFile(1));
    graphic.LoadFromStream(stream);
    EXPECT_EQ(stages, (std::vector<std::string>{"Preparing...", "Loading data...", "Upsampling...", "Transfering..."}));
    EXPECT_EQ(loadingSteps, Height / 2);
    EXPECT_EQ(transferSteps, Height);
    EXPECT_EQ(lastArea, (TRect{0, Height - 1, Height, Height}));
}

}  // namespace
