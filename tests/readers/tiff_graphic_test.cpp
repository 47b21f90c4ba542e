// TIFF and EPS files: files written by other programs against the pixels
// ImageMagick shows (tests/data/tiff/make_fixtures.sh made both), then the
// places where this reader decides on its own, on files built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/picture_loading.h"
#include "imaging/format_registry.h"
#include "platform/byte_order.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "readers/eps_graphic.h"
#include "readers/tiff_graphic.h"
#include "tests/codecs/ccitt_test_bits.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

std::string Fixture(const std::string& name)
{
    return std::string(ZV_TEST_DATA) + "/tiff/" + name;
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

struct TFixtureCase {
    const char* Name;
    int Tolerance;  // 0 where the file's meaning is exact; JPEG and colour spaces round
};

// The fixture is recognised and loads without a warning to the pixels of
// its .rgb file.
void ExpectLoadsAsExpected(const TFixtureCase& c)
{
    const std::string path = Fixture(std::string(c.Name) + ".tif");
    SCOPED_TRACE(path);
    EXPECT_EQ(GlobalFormatList->ClassFromContent(path), TTIFFGraphic::StaticClass());
    TWarningLog warnings;
    const std::unique_ptr<TPicture> picture = LoadPicture(path);
    ASSERT_EQ(picture->Graphic()->ClassType(), TTIFFGraphic::StaticClass());
    EXPECT_LE(LargestDifference(PixelsAsRGB(static_cast<const TBitmap&>(*picture->Graphic())),
                                ReadWholeFile(ExpectedRGBFileOf(path))),
              c.Tolerance);
    EXPECT_TRUE(warnings.Texts().empty());
}

TEST(TIFFGraphic, ReadsWhatOtherProgramsWrite)
{
    const TFixtureCase cases[] = {
        {"rgb_strips", 0},          {"rgb_lzw_predictor_be", 0}, {"rgb_deflate_predictor", 0},
        {"rgb_packbits", 0},        {"rgb_jpeg_ycbcr", 12},      {"rgb_jpeg_tiles", 12},
        {"rgb_tiles_lzw", 0},       {"rgb_separate_lzw", 0},     {"rgb_separate_tiles", 0},
        {"rgb16_be", 0},            {"rgb16_le_deflate", 0},     {"gray8_lzw", 0},
        {"gray8_min_is_white", 0},  {"gray4", 0},                {"gray2", 0},
        {"gray16_be", 0},           {"bw_none", 0},              {"bw_fax3", 0},
        {"bw_fax_min_is_white", 0}, {"palette8", 0},             {"palette4", 0},
        {"rgba_unassociated", 1},   {"rgba_associated", 1},      {"gray_alpha", 1},
        {"cmyk", 1},                {"rgb_deflate_many_strips", 0},
    };
    for (const TFixtureCase& c : cases)
        ExpectLoadsAsExpected(c);
}

// JPEG data in every layout writers give it, against libtiff's decoding
// (tiff2rgba); tests/data/tiff/make_variant_fixtures.sh made them with
// tiffcp, ImageMagick and Pillow.
TEST(TIFFGraphic, ReadsJPEGCompressionInEveryLayout)
{
    const TFixtureCase cases[] = {
        {"jpeg_rgb", 8},                  // RGB photometric, shared tables (tiffcp)
        {"jpeg_rgb_pillow", 8},           // RGB photometric (Pillow)
        {"jpeg_rgb_separate", 8},         // one plane per sample
        {"jpeg_gray", 8},                 // one component
        {"jpeg_gray_tiles", 8},           // tiles, the edge ones decoded whole
        {"jpeg_cmyk", 8},                 // four components as stored
        {"jpeg_ycbcr_1x1_im", 8},         // YCbCr without subsampling (ImageMagick)
        {"jpeg_ycbcr_2x1_no_tables", 8},  // strips with their own tables, 2 x 1 (Pillow)
        {"bigtiff_jpeg_ycbcr", 8},        // YCbCr 2 x 2 in a BigTIFF file
    };
    for (const TFixtureCase& c : cases)
        ExpectLoadsAsExpected(c);
}

// BigTIFF, fill order 2, gray with alpha, signed and floating-point samples,
// against libtiff (tiff2rgba), ImageMagick, or Pillow's reading of the
// numbers (make_variant_fixtures.sh says which).
TEST(TIFFGraphic, ReadsBigTIFFFillOrderAndSampleFormats)
{
    const TFixtureCase cases[] = {
        {"bigtiff_rgb_strips", 0},  {"bigtiff_be_rgb_tiles_lzw", 0},
        {"fill2_gray1", 0},         {"fill2_gray2", 0},
        {"fill2_gray4", 0},         {"fill2_gray8", 0},
        {"fill2_gray16", 0},        {"fill2_gray4_lzw", 0},
        {"gray_alpha2", 1},         {"gray_alpha4", 1},
        {"gray_alpha16", 1},        {"gray16_signed", 0},
        {"rgb_float32", 1},         {"gray_float16", 1},
        {"gray_float64", 1},
    };
    for (const TFixtureCase& c : cases)
        ExpectLoadsAsExpected(c);
}

// A little-endian TIFF file of one directory, built entry by entry; values
// of more than four bytes go after the directory.
class TTIFFBuilder {
public:
    TTIFFBuilder& Short(uint16_t tag, std::vector<uint16_t> values)
    {
        std::vector<uint8_t> bytes;
        for (const uint16_t v : values)
            AppendLE16(bytes, v);
        return Entry(tag, 3, uint32_t(values.size()), bytes);
    }
    TTIFFBuilder& Long(uint16_t tag, std::vector<uint32_t> values)
    {
        std::vector<uint8_t> bytes;
        for (const uint32_t v : values)
            AppendLE32(bytes, v);
        return Entry(tag, 4, uint32_t(values.size()), bytes);
    }
    TTIFFBuilder& Rational(uint16_t tag, uint16_t type, uint32_t numerator, uint32_t denominator)
    {
        std::vector<uint8_t> bytes;
        AppendLE32(bytes, numerator);
        AppendLE32(bytes, denominator);
        return Entry(tag, type, 1, bytes);
    }
    // An entry as stored, its value field given directly.
    TTIFFBuilder& Raw(uint16_t tag, uint16_t type, uint32_t count, uint32_t field)
    {
        FEntries.push_back({tag, type, count, {}, field});
        return *this;
    }
    // Pixel data, placed after the directory; StripOffsets points at it.
    TTIFFBuilder& Data(std::vector<uint8_t> data)
    {
        FData = std::move(data);
        return *this;
    }
    // The offset of the next directory; 8 points back at this one.
    TTIFFBuilder& Next(uint32_t offset)
    {
        FNext = offset;
        return *this;
    }

    std::vector<uint8_t> Build() const
    {
        std::vector<TEntry> entries = FEntries;
        entries.push_back({273, 4, 1, {}, 0});  // StripOffsets, filled below
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
        std::vector<uint8_t> file = {'I', 'I', 42, 0};
        AppendLE32(file, 8);
        const uint32_t valuesStart = uint32_t(8 + 2 + entries.size() * 12 + 4);
        std::vector<uint8_t> values;
        AppendLE16(file, uint16_t(entries.size()));
        for (const TEntry& e : entries) {
            AppendLE16(file, e.Tag);
            AppendLE16(file, e.Type);
            AppendLE32(file, e.Count);
            if (e.Tag == 273) {
                AppendLE32(file, valuesStart + uint32_t(ValueBytes(entries)));
            } else if (e.Bytes.empty()) {
                AppendLE32(file, e.Field);
            } else if (e.Bytes.size() <= 4) {
                std::vector<uint8_t> field = e.Bytes;
                field.resize(4);
                file.insert(file.end(), field.begin(), field.end());
            } else {
                AppendLE32(file, valuesStart + uint32_t(values.size()));
                values.insert(values.end(), e.Bytes.begin(), e.Bytes.end());
            }
        }
        AppendLE32(file, FNext);
        file.insert(file.end(), values.begin(), values.end());
        file.insert(file.end(), FData.begin(), FData.end());
        return file;
    }

private:
    struct TEntry {
        uint16_t Tag, Type;
        uint32_t Count;
        std::vector<uint8_t> Bytes;
        uint32_t Field;
    };
    TTIFFBuilder& Entry(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> bytes)
    {
        FEntries.push_back({tag, type, count, std::move(bytes), 0});
        return *this;
    }
    static size_t ValueBytes(const std::vector<TEntry>& entries)
    {
        size_t total = 0;
        for (const TEntry& e : entries)
            total += e.Bytes.size() > 4 ? e.Bytes.size() : 0;
        return total;
    }
    std::vector<TEntry> FEntries;
    std::vector<uint8_t> FData;
    uint32_t FNext = 0;
};

// A 4 x 2 gray picture, 8 bits, uncompressed unless the case says otherwise.
TTIFFBuilder Gray4x2(uint16_t compression = 1, uint16_t photometric = 1)
{
    TTIFFBuilder builder;
    builder.Short(256, {4}).Short(257, {2}).Short(258, {8}).Short(262, {photometric}).Short(259, {compression});
    builder.Data({0, 50, 100, 150, 200, 250, 25, 75});
    return builder;
}

// Lab in both TIFF encodings, 8 and 16 bits, in 4 x 1 files built here:
// CIELab stores a* and b* signed, ICCLab biased by half their range.
// Expected: LittleCMS's calculator, transicc -s -t0 -b -i*Lab -o*sRGB, of
// L* 100, 50.2, 78.4, 19.6 with (a*, b*) (0, 0), (40, -30), (-50, 60), (10, 10).
TEST(TIFFGraphic, LabComesOutAsLittleCMSConvertsIt)
{
    const std::vector<uint8_t> expected = {255, 255, 255, 166, 92, 172, 115, 217, 69, 64, 42, 33};
    const auto words = [](std::vector<uint16_t> values) {
        std::vector<uint8_t> bytes;
        for (const uint16_t v : values)
            bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8)});
        return bytes;
    };
    const struct {
        const char* Name;
        uint16_t Photometric, Bits;
        std::vector<uint8_t> Data;
    } cases[] = {
        {"CIELab 8", 8, 8, {255, 0, 0, 128, 40, 226, 200, 206, 60, 50, 10, 10}},
        {"ICCLab 8", 9, 8, {255, 128, 128, 128, 168, 98, 200, 78, 188, 50, 138, 138}},
        {"CIELab 16", 8, 16,
         words({65535, 0, 0, 32896, 40 * 256, uint16_t(-30 * 256), 51400, uint16_t(-50 * 256), 60 * 256, 12850, 2560,
                2560})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTIFFBuilder builder;
        builder.Short(256, {4}).Short(257, {1}).Short(258, {c.Bits, c.Bits, c.Bits}).Short(259, {1});
        builder.Short(262, {c.Photometric}).Short(277, {3}).Data(c.Data);
        TMemoryStream stream(builder.Build());
        TTIFFGraphic graphic;
        graphic.LoadFromStream(stream);
        const std::vector<uint8_t> rgb = PixelsAsRGB(graphic);
        ASSERT_EQ(rgb.size(), expected.size());
        for (size_t i = 0; i < rgb.size(); ++i)
            EXPECT_NEAR(rgb[i], expected[i], 1) << "at byte " << i;
    }
}

std::string LoadFailure(const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream(bytes);
    TTIFFGraphic graphic;
    try {
        graphic.LoadFromStream(stream);
    } catch (const Exception& error) {
        return error.Message();
    }
    return "(loaded)";
}

// Signed and floating-point samples at the ends of their ranges and beyond,
// in 4 x 2 gray files built here: signed from lowest (black) to highest
// (white), floating point from 0 to 1 with what lies outside clamped (NaN
// black), 32-bit integers by their high byte.
TEST(TIFFGraphic, SignedAndFloatingPointSamplesAtTheEndsOfTheirRanges)
{
    const auto bytesOf = [](const auto& values) {
        std::vector<uint8_t> bytes(sizeof values);
        std::memcpy(bytes.data(), &values, sizeof values);  // the tests run little-endian, as the files are
        return bytes;
    };
    const float nan = std::nanf("");
    const struct {
        const char* Name;
        uint16_t Bits, Format;
        std::vector<uint8_t> Data;
        std::vector<uint8_t> Gray;
    } cases[] = {
        {"signed 8", 8, 2, bytesOf(std::array<int8_t, 8>{-128, -1, 0, 127, -64, 64, 1, -2}),
         {0, 127, 128, 255, 64, 192, 129, 126}},
        {"signed 32", 32, 2, bytesOf(std::array<int32_t, 8>{INT32_MIN, -1, 0, INT32_MAX, 0, 0, 0, 0}),
         {0, 127, 128, 255, 128, 128, 128, 128}},
        {"unsigned 32", 32, 1, bytesOf(std::array<uint32_t, 8>{0, 0x80000000, 0xFFFFFFFF, 0x7FFFFFFF, 0, 0, 0, 0}),
         {0, 128, 255, 127, 0, 0, 0, 0}},
        {"float 32", 32, 3, bytesOf(std::array<float, 8>{-1, 0, 0.5f, 1, 2, nan, INFINITY, 0.25f}),
         {0, 0, 128, 255, 255, 0, 255, 64}},
        {"float 64", 64, 3, bytesOf(std::array<double, 8>{-0.0, 1e-300, 0.2, 0.999, 1e300, -INFINITY, 0.5, 1}),
         {0, 0, 51, 255, 255, 0, 128, 255}},
    };
    for (const auto& c : cases) {
        TTIFFBuilder builder;
        builder.Short(256, {4}).Short(257, {2}).Short(258, {c.Bits}).Short(259, {1}).Short(262, {1});
        builder.Short(339, {c.Format}).Data(c.Data);
        TMemoryStream stream(builder.Build());
        TTIFFGraphic graphic;
        graphic.LoadFromStream(stream);
        std::vector<uint8_t> rgb;
        for (const uint8_t level : c.Gray)
            rgb.insert(rgb.end(), 3, level);
        EXPECT_EQ(PixelsAsRGB(graphic), rgb) << c.Name;
    }
}

// A little-endian BigTIFF file of a 4 x 2 gray picture, built from the
// layout (8-byte offsets and counts, 20-byte entries), its strip at
// StripOffset; 0 puts it right after the directory.
std::vector<uint8_t> BigTIFFGray4x2(uint64_t stripOffset)
{
    const auto append64 = [](std::vector<uint8_t>& out, uint64_t value) {
        AppendLE32(out, uint32_t(value));
        AppendLE32(out, uint32_t(value >> 32));
    };
    constexpr uint16_t Short = 3, Long8 = 16;
    const std::vector<std::array<uint64_t, 3>> entries = {{256, Short, 4}, {257, Short, 2}, {258, Short, 8},
                                                         {259, Short, 1}, {262, Short, 1}, {273, Long8, 0},
                                                         {279, Long8, 8}};
    const uint64_t dataOffset = 16 + 8 + entries.size() * 20 + 8;
    std::vector<uint8_t> file = {'I', 'I', 43, 0, 8, 0, 0, 0};
    append64(file, 16);
    append64(file, entries.size());
    for (const auto& [tag, type, value] : entries) {
        AppendLE16(file, uint16_t(tag));
        AppendLE16(file, uint16_t(type));
        append64(file, 1);
        append64(file, tag == 273 ? (stripOffset != 0 ? stripOffset : dataOffset) : value);
    }
    append64(file, 0);
    file.insert(file.end(), {0, 50, 100, 150, 200, 250, 25, 75});
    return file;
}

// Offsets of BigTIFF files are bounded like any other: a strip beyond the
// file (and beyond 4 GB) leaves its rows white with a warning.
TEST(TIFFGraphic, BigTIFFStripsOutsideTheFileAreWhite)
{
    const struct {
        uint64_t StripOffset;
        std::vector<uint8_t> Gray;
        size_t Warnings;
    } cases[] = {
        {0, {0, 50, 100, 150, 200, 250, 25, 75}, 0},
        {uint64_t{1} << 40, std::vector<uint8_t>(8, 255), 1},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(BigTIFFGray4x2(c.StripOffset));
        ASSERT_TRUE(TTIFFGraphic::ProbeStream(stream));
        TTIFFGraphic graphic;
        TWarningLog warnings;
        graphic.LoadFromStream(stream);
        std::vector<uint8_t> rgb;
        for (const uint8_t level : c.Gray)
            rgb.insert(rgb.end(), 3, level);
        EXPECT_EQ(PixelsAsRGB(graphic), rgb) << c.StripOffset;
        EXPECT_EQ(warnings.Texts().size(), c.Warnings) << c.StripOffset;
    }
}

// Modified Huffman rows (compressions 2 and 32771), coded by hand from the
// code tables of T.4: a white row of 8 (10011), then a row of white 0
// (00110101) and black 8 (000101). Rows start on a byte, or on an even byte
// with word alignment.
TEST(TIFFGraphic, ReadsModifiedHuffmanRowsWithAndWithoutWordAlignment)
{
    struct TCase {
        uint16_t Compression;
        std::vector<uint8_t> Strip;
    };
    const TCase cases[] = {{2, {0x98, 0x35, 0x14}}, {32771, {0x98, 0x00, 0x35, 0x14}}};
    for (const TCase& c : cases) {
        TTIFFBuilder builder;
        builder.Short(256, {8}).Short(257, {2}).Short(258, {1}).Short(262, {0}).Short(259, {c.Compression});
        builder.Long(279, {uint32_t(c.Strip.size())}).Data(c.Strip);
        TMemoryStream stream(builder.Build());
        TTIFFGraphic graphic;
        graphic.LoadFromStream(stream);
        std::vector<uint8_t> expected(8 * 3, 255);
        expected.resize(16 * 3, 0);
        EXPECT_EQ(PixelsAsRGB(graphic), expected) << c.Compression;
    }
}

TEST(TIFFGraphic, RefusesWhatItCannotRead)
{
    const std::string invalid = "Cannot load image. Invalid or unexpected TIF/TIFF image format.";
    const std::string unsupported = "Cannot load image. The compression scheme is not supported for TIF/TIFF files.";
    std::vector<uint8_t> noCompression = TTIFFBuilder().Short(256, {4}).Short(257, {2}).Short(262, {1}).Build();
    struct TCase {
        const char* Name;
        std::vector<uint8_t> File;
        std::string Message;
    };
    const TCase cases[] = {
        {"no compression tag", noCompression, unsupported},
        // Fax codes hold one bit per pixel.
        {"fax group 4 of 8-bit samples", Gray4x2(4).Build(), unsupported},
        {"fax group 3 of 8-bit samples", Gray4x2(3).Build(), unsupported},
        {"old-style JPEG", Gray4x2(6).Build(),
         "Old-style JPEG compression (6) is not supported; re-save the file with a current program"},
        {"no width", TTIFFBuilder().Short(257, {2}).Short(259, {1}).Build(), invalid},
        // The colour manager reads as many samples as the model has.
        {"RGB of one sample", Gray4x2(1, 2).Build(), "Invalid color format in TIF/TIFF file."},
        // 16-bit indices would need more palette than the bitmap holds.
        {"ColorMap over 768 values", Gray4x2(1, 3).Short(320, std::vector<uint16_t>(3 * 512, 0)).Build(),
         invalid},
        {"24-bit floating point",
         TTIFFBuilder().Short(256, {4}).Short(257, {2}).Short(258, {24}).Short(259, {1}).Short(262, {1}).Short(339, {3})
             .Build(),
         "Cannot load image. 24-bit floating-point samples are not supported for TIF/TIFF files."},
        {"floating-point predictor", Gray4x2(8).Short(317, {3}).Build(),
         "Cannot load image. The floating-point predictor is not supported for TIF/TIFF files."},
        // Palette indices have no order of brightness to keep.
        {"signed palette indices", Gray4x2(1, 3).Short(339, {2}).Build(), "Invalid color format in TIF/TIFF file."},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LoadFailure(c.File), c.Message) << c.Name;
}

TEST(TIFFGraphic, HeaderValues)
{
    struct TCase {
        const char* Name;
        TTIFFBuilder Builder;
        float XDensity;
        bool HasAlpha;
    };
    const TCase cases[] = {
        {"300 dots per centimetre", Gray4x2().Rational(282, 5, 300, 1).Short(296, {3}), 762, false},
        {"zero denominator", Gray4x2().Rational(282, 5, 300, 0), 0, false},
        {"signed fraction", Gray4x2().Rational(282, 10, uint32_t(-300), 2), -150, false},
        {"alpha", Gray4x2().Short(277, {2}).Short(338, {2}), 0, true},
        {"extra sample 3 is no alpha", Gray4x2().Short(277, {2}).Short(338, {3}), 0, false},
        // A count of values that runs past the end of the file: missing.
        {"ExtraSamples outside the file", Gray4x2().Raw(338, 3, 1000, 60), 0, false},
    };
    for (const TCase& c : cases) {
        TMemoryStream stream(c.Builder.Build());
        TTIFFGraphic graphic;
        ASSERT_TRUE(graphic.ReadHeader(stream, 0)) << c.Name;
        EXPECT_FLOAT_EQ(graphic.Props.XDensity, c.XDensity) << c.Name;
        EXPECT_EQ(graphic.Props.HasAlphaChannel, c.HasAlpha) << c.Name;
    }
}

TEST(TIFFGraphic, WalksTheDirectoryChainToItsEnd)
{
    TMemoryStream single(Gray4x2().Build());
    TTIFFGraphic graphic;
    EXPECT_TRUE(graphic.ReadHeader(single, 0));
    EXPECT_FALSE(graphic.ReadHeader(single, 1));
    // A chain that points back at its first directory has one image, not
    // endlessly many.
    TMemoryStream looping(Gray4x2().Next(8).Build());
    EXPECT_FALSE(graphic.ReadHeader(looping, 1));
    EXPECT_FALSE(graphic.ReadHeader(looping, 1000));
}

// Rows that the file does not hold are white, never what memory held, and
// the load warns.
// The colour manager's own Lab formula: L = 100 with a = b = 0 gives white,
// L = 0 black (lightness stored 0..255, chroma as signed bytes).
TEST(TIFFGraphic, LabWhiteAndBlackComeOutWhiteAndBlack)
{
    TTIFFBuilder builder;
    builder.Short(256, {2}).Short(257, {1}).Short(258, {8, 8, 8}).Short(262, {8}).Short(259, {1}).Short(277, {3});
    builder.Data({255, 0, 0, 0, 0, 0});
    TMemoryStream stream(builder.Build());
    TTIFFGraphic graphic;
    graphic.LoadFromStream(stream);
    const std::vector<uint8_t> rgb = PixelsAsRGB(graphic);
    ASSERT_EQ(rgb.size(), 6u);
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(rgb[static_cast<size_t>(channel)], 255, 1);
        EXPECT_EQ(rgb[static_cast<size_t>(3 + channel)], 0);
    }
}

TEST(TIFFGraphic, RowsAFileDoesNotHoldAreWhiteWithAWarning)
{
    std::vector<uint8_t> cut = Gray4x2().Build();
    cut.resize(cut.size() - 4);  // the second row
    TMemoryStream stream(cut);
    TTIFFGraphic graphic;
    TWarningLog warnings;
    graphic.LoadFromStream(stream);
    EXPECT_EQ(warnings.Texts().size(), 1u);
    EXPECT_EQ(PixelsAsRGB(graphic), (std::vector<uint8_t>{0,   0,   0,   50,  50,  50,  100, 100, 100, 150, 150, 150,
                                                          255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
}

std::string FaxFixture(const std::string& name)
{
    return std::string(ZV_TEST_DATA) + "/fax/" + name;
}

// A binary PBM (1 = black) as red, green, blue bytes.
std::vector<uint8_t> PortableBitmapAsRGB(const std::string& path)
{
    const std::vector<uint8_t> file = ReadWholeFile(path);
    std::istringstream header(std::string(file.begin(), file.begin() + std::min<size_t>(file.size(), 32)));
    std::string magic;
    size_t width = 0, height = 0;
    header >> magic >> width >> height;
    const size_t start = size_t(header.tellg()) + 1;
    const size_t rowBytes = (width + 7) / 8;
    std::vector<uint8_t> rgb;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            const bool black = file.at(start + y * rowBytes + x / 8) & (0x80 >> (x % 8));
            rgb.insert(rgb.end(), 3, black ? 0 : 255);
        }
    return rgb;
}

// Two-dimensional fax files of libtiff's tiffcp and fax2tiff and of
// ImageMagick, against the pixels ImageMagick decodes (make_2d_fixtures.sh
// in tests/data/fax made both, and checked them against libtiff's own
// decoding and the source picture): both fill orders, min-is-white and
// min-is-black, one strip and several, a width of 203, the first page of
// two.
TEST(TIFFGraphic, ReadsTwoDimensionalFaxThatOtherProgramsWrite)
{
    const char* const names[] = {
        "g3_2d",          "g3_2d_fill",         "g3_2d_lsb2msb_strips_min_is_black",
        "g4",             "g4_lsb2msb",         "g4_strips_min_is_black",
        "g4_two_pages",   "fax2tiff_g3_2d",     "fax2tiff_g4_strips",
        "im_g4",          "im_g4_min_is_black", "im_fax_min_is_black",
    };
    for (const char* name : names) {
        const std::string path = FaxFixture(std::string(name) + ".tif");
        SCOPED_TRACE(path);
        TWarningLog warnings;
        const std::unique_ptr<TPicture> picture = LoadPicture(path);
        ASSERT_EQ(picture->Graphic()->ClassType(), TTIFFGraphic::StaticClass());
        EXPECT_EQ(PixelsAsRGB(static_cast<const TBitmap&>(*picture->Graphic())),
                  PortableBitmapAsRGB(FaxFixture(std::string(name) + ".pbm")));
        EXPECT_TRUE(warnings.Texts().empty());
    }
}

// Where the StripByteCounts value of a little-endian file of one strip lies
// (a LONG, as libtiff writes it).
size_t StripByteCountField(const std::vector<uint8_t>& file)
{
    const size_t directory = ReadLE32(file.data() + 4);
    for (size_t entry = directory + 2; entry + 12 <= file.size(); entry += 12)
        if (ReadLE16(file.data() + entry) == 279 && ReadLE16(file.data() + entry + 2) == 4)
            return entry + 8;
    ADD_FAILURE() << "no StripByteCounts";
    return 0;
}

// A strip cut anywhere shows the rows it holds whole, exactly, and white
// below them with a warning; no row of noise.
TEST(TIFFGraphic, CutTwoDimensionalFaxStripsShowTheirWholeRowsThenWhite)
{
    for (const char* name : {"g4", "g3_2d", "fax2tiff_g3_2d"}) {
        const std::vector<uint8_t> whole = ReadWholeFile(FaxFixture(std::string(name) + ".tif"));
        const std::vector<uint8_t> expected = PortableBitmapAsRGB(FaxFixture(std::string(name) + ".pbm"));
        const size_t rowBytes = 203 * 3;
        const size_t field = StripByteCountField(whole);
        const uint32_t stripBytes = ReadLE32(whole.data() + field);
        for (const uint32_t kept : {stripBytes / 5, stripBytes / 2, stripBytes - 8}) {
            SCOPED_TRACE(std::string(name) + ", strip cut to " + std::to_string(kept) + " bytes");
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + ptrdiff_t(field));
            AppendLE32(cut, kept);
            cut.insert(cut.end(), whole.begin() + ptrdiff_t(field + 4), whole.end());
            TMemoryStream stream(cut);
            TTIFFGraphic graphic;
            TWarningLog warnings;
            graphic.LoadFromStream(stream);
            EXPECT_EQ(warnings.Texts().size(), 1u);
            const std::vector<uint8_t> rgb = PixelsAsRGB(graphic);
            ASSERT_EQ(rgb.size(), expected.size());
            size_t rows = 0;
            while (rows < 97 && std::equal(rgb.begin() + ptrdiff_t(rows * rowBytes),
                                           rgb.begin() + ptrdiff_t((rows + 1) * rowBytes),
                                           expected.begin() + ptrdiff_t(rows * rowBytes)))
                ++rows;
            EXPECT_GT(rows, 10u);
            EXPECT_LT(rows, 97u);
            EXPECT_TRUE(std::all_of(rgb.begin() + ptrdiff_t(rows * rowBytes), rgb.end(),
                                    [](uint8_t v) { return v == 255; }));
        }
    }
}

// Three rows of 10 pixels, the second one damaged: the first comes out, the
// rest white with a warning; uncompressed mode is refused in words.
TEST(TIFFGraphic, DamagedTwoDimensionalFaxWarnsWithWhiteRows)
{
    using namespace ccitt_test;
    const std::string first = "001" + Code(White, 2) + Code(Black, 4) + "1";  // 0011110000
    const std::string pastTheEnd = "1" "1" "0000011";  // vertical right 3 from b1 = 10
    const std::string third = "111";
    struct TCase {
        const char* Name;
        uint16_t Compression;
        std::string Bits;
        std::string Message;
    };
    const TCase cases[] = {
        {"group 4, a change past the row", 4, first + pastTheEnd + third, ""},
        {"group 4, strip ending in row 2", 4, first + "1", ""},
        {"group 3, a change past the row", 3,
         EndOfLine + "0" + first + EndOfLine + "0" + pastTheEnd + EndOfLine + "0" + third, ""},
        {"group 4, uncompressed mode", 4, first + "0000001111", "Fax data in uncompressed mode is not supported."},
    };
    std::vector<uint8_t> expected(10 * 3 * 3, 255);
    std::fill(expected.begin() + 2 * 3, expected.begin() + 6 * 3, 0);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes strip = PackBits(c.Bits);
        TTIFFBuilder builder;
        builder.Short(256, {10}).Short(257, {3}).Short(258, {1}).Short(262, {0}).Short(259, {c.Compression});
        builder.Long(292, {1}).Long(279, {uint32_t(strip.size())}).Data(strip);
        if (!c.Message.empty()) {
            EXPECT_EQ(LoadFailure(builder.Build()), c.Message);
            continue;
        }
        TMemoryStream stream(builder.Build());
        TTIFFGraphic graphic;
        TWarningLog warnings;
        graphic.LoadFromStream(stream);
        EXPECT_EQ(warnings.Texts().size(), 1u);
        EXPECT_EQ(PixelsAsRGB(graphic), expected);
    }
}

TEST(TIFFGraphic, EPSFilesShowTheirTIFFPreview)
{
    const std::vector<uint8_t> tiff = ReadWholeFile(Fixture("rgb_lzw_predictor_be.tif"));
    const auto eps = [&](uint32_t tiffLength) {
        std::vector<uint8_t> file;
        AppendLE32(file, 0xC6D3D0C5);
        for (const uint32_t field : {30u + 4, 4u, 0u, 0u, 30u + 8, tiffLength})
            AppendLE32(file, field);
        AppendLE16(file, 0xFFFF);
        for (const char c : std::string("%!PS"))
            file.push_back(uint8_t(c));
        file.resize(30 + 8);
        file.insert(file.end(), tiff.begin(), tiff.end());
        return file;
    };
    TMemoryStream withPreview(eps(uint32_t(tiff.size())));
    EXPECT_EQ(GlobalFormatList->ClassFromContent(withPreview), TEPSGraphic::StaticClass());
    TEPSGraphic graphic;
    graphic.LoadFromStream(withPreview);
    EXPECT_EQ(PixelsAsRGB(graphic), ReadWholeFile(Fixture("rgb_lzw_predictor_be.rgb")));

    TMemoryStream withoutPreview(eps(0));
    EXPECT_NE(GlobalFormatList->ClassFromContent(withoutPreview), TEPSGraphic::StaticClass());
    try {
        TEPSGraphic().LoadFromStream(withoutPreview);
        ADD_FAILURE() << "loaded";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Cannot load image. Invalid or unexpected EPS image format.");
    }
}

}  // namespace
