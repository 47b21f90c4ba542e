#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "formats/bitmap/bitmap_file.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/streams.h"
#include "tests/largest_read_stream.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"

namespace {

const std::string DataFolder = std::string(ZV_TEST_DATA) + "/bmp/";

void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

void Append32(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.resize(bytes.size() + 4);
    Put32(bytes, bytes.size() - 4, value);
}

// A bitmap file put together field by field, for what ImageMagick does not
// write and for broken files.
struct THandMadeFile {
    const char* Signature = "BM";
    uint32_t HeaderSize = 40;
    int32_t Width = 5;
    int32_t Height = 3;
    uint16_t Planes = 1;
    uint16_t BitCount = 24;
    uint32_t Compression = 0;
    uint32_t ColoursUsed = 0;
    std::optional<uint32_t> ImageSize;  // else the size of Pixels
    // Right after a 40-byte header, inside larger ones.
    std::vector<uint32_t> Masks;
    // 0xRRGGBB; three bytes each after a 12-byte header, else four.
    std::vector<uint32_t> Colours;
    std::vector<uint8_t> Gap;  // between the colour table and the pixels
    std::vector<uint8_t> Pixels = std::vector<uint8_t>(16 * 3, 0x40);
    std::optional<uint32_t> PixelOffset;  // else just after the gap
    size_t KeptBytes = SIZE_MAX;          // the file cut after that many bytes

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> info(HeaderSize, 0);
        Put32(info, 0, HeaderSize);
        if (HeaderSize == 12) {
            Put16(info, 4, static_cast<uint32_t>(Width));
            Put16(info, 6, static_cast<uint32_t>(Height));
            Put16(info, 8, Planes);
            Put16(info, 10, BitCount);
        } else if (HeaderSize >= 16) {
            Put32(info, 4, static_cast<uint32_t>(Width));
            Put32(info, 8, static_cast<uint32_t>(Height));
            Put16(info, 12, Planes);
            Put16(info, 14, BitCount);
        }
        if (HeaderSize >= 40) {
            Put32(info, 16, Compression);
            Put32(info, 20, ImageSize.value_or(static_cast<uint32_t>(Pixels.size())));
            Put32(info, 32, ColoursUsed);
        }
        for (size_t i = 0; HeaderSize > 40 && i < Masks.size() && 44 + 4 * i <= HeaderSize; ++i)
            Put32(info, 40 + 4 * i, Masks[i]);
        if (HeaderSize == 40)
            for (const uint32_t mask : Masks)
                Append32(info, mask);
        for (const uint32_t colour : Colours) {
            Append32(info, colour);
            if (HeaderSize == 12)
                info.pop_back();
        }
        info.insert(info.end(), Gap.begin(), Gap.end());

        std::vector<uint8_t> file(14, 0);
        file[0] = static_cast<uint8_t>(Signature[0]);
        file[1] = static_cast<uint8_t>(Signature[1]);
        const auto pixelOffset = static_cast<uint32_t>(file.size() + info.size());
        Put32(file, 2, static_cast<uint32_t>(pixelOffset + Pixels.size()));
        Put32(file, 10, PixelOffset.value_or(pixelOffset));
        file.insert(file.end(), info.begin(), info.end());
        file.insert(file.end(), Pixels.begin(), Pixels.end());
        file.resize(std::min(file.size(), KeptBytes));
        return file;
    }
};

std::unique_ptr<TBitmap> ReadBytes(const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream(bytes);
    auto bitmap = std::make_unique<TBitmap>();
    ReadBitmapFile(stream, *bitmap);
    return bitmap;
}

// What reading makes of the bytes: "read" or the failure, by kind and message.
std::string Outcome(const std::vector<uint8_t>& bytes)
{
    try {
        ReadBytes(bytes);
        return "read";
    } catch (const EInvalidGraphic& e) {
        return "invalid: " + e.Message();
    } catch (const EReadError& e) {
        return "read error: " + e.Message();
    } catch (const EOutOfMemory&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return std::string("unexpected: ") + e.what();
    }
}

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

// Each row as "rrggbb rrggbb ...", the top row first.
std::vector<std::string> ColourRows(const TBitmap& bitmap)
{
    std::vector<std::string> rows;
    std::vector<TBGRA> pixels(static_cast<size_t>(bitmap.Width()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        bitmap.ReadRowBGRA(y, pixels.data());
        std::string row;
        for (const TBGRA& p : pixels)
            row += (row.empty() ? "" : " ") + Hex(p.R, 2) + Hex(p.G, 2) + Hex(p.B, 2);
        rows.push_back(row);
    }
    return rows;
}

// The colours of a plain-text PPM, as ColourRows gives them.
std::vector<std::string> PpmColourRows(const std::string& fileName)
{
    std::ifstream file(fileName);
    std::string magic;
    int width = 0;
    int height = 0;
    int maximum = 0;
    file >> magic >> width >> height >> maximum;
    std::vector<std::string> rows(static_cast<size_t>(height));
    for (std::string& row : rows)
        for (int x = 0; x < width; ++x) {
            unsigned r = 0, g = 0, b = 0;
            file >> r >> g >> b;
            row += (x == 0 ? "" : " ") + Hex(r, 2) + Hex(g, 2) + Hex(b, 2);
        }
    return rows;
}

// Each row's palette indexes as hex digits, the top row first.
std::vector<std::string> IndexRows(const TBitmap& bitmap)
{
    std::vector<std::string> rows;
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::string row;
        for (int x = 0; x < bitmap.Width(); ++x)
            row += Hex(GetPackedIndex(bitmap.ScanLine(y), x, BitsPerPixel(bitmap.PixelFormat())), 1);
        rows.push_back(row);
    }
    return rows;
}

std::vector<uint8_t> StoredAlphas(const TBitmap& bitmap)
{
    std::vector<uint8_t> alphas;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            alphas.push_back(bitmap.ScanLine(y)[4 * x + 3]);
    return alphas;
}

struct TFixture {
    const char* File;
    const char* Source;
    TPixelFormat Format;
};

// Made in tests/data/bmp with ImageMagick 6.9 from the PPM sources there:
//   convert eight_colours.ppm -type truecolor BMP3:rgb24.bmp
//   convert eight_colours.ppm -type truecolor BMP:rgb24_v5.bmp
//   convert eight_colours.ppm -alpha set BMP:bgra32_v5.bmp
//   convert eight_colours.ppm -define bmp:subtype=RGB565 BMP:rgb565_v5.bmp
//   convert eight_colours.ppm -alpha set -define bmp:subtype=ARGB4444 BMP:argb4444_v5.bmp
//   convert eight_colours.ppm -type palette BMP3:pal4.bmp
//   convert eight_colours.ppm -type palette -compress RLE BMP3:rle8.bmp
//   convert eight_colours.ppm -type palette BMP2:core4.bmp
//   convert eight_colours.ppm -type truecolor BMP2:core24.bmp
//   convert two_colours.ppm -type palette BMP3:mono.bmp
const TFixture Fixtures[] = {
    {"rgb24.bmp", "eight_colours.ppm", pf24bit},
    {"rgb24_v5.bmp", "eight_colours.ppm", pf24bit},
    {"bgra32_v5.bmp", "eight_colours.ppm", pf32bit},
    {"rgb565_v5.bmp", "eight_colours.ppm", pf16bit},
    {"argb4444_v5.bmp", "eight_colours.ppm", pf32bit},
    {"pal4.bmp", "eight_colours.ppm", pf4bit},
    {"rle8.bmp", "eight_colours.ppm", pf8bit},
    {"core4.bmp", "eight_colours.ppm", pf4bit},
    {"core24.bmp", "eight_colours.ppm", pf24bit},
    {"mono.bmp", "two_colours.ppm", pf1bit},
};

TEST(BitmapFileReader, ReadsImageMagickFilesFromAnyStreamPosition)
{
    for (const TFixture& fixture : Fixtures) {
        SCOPED_TRACE(fixture.File);
        TMemoryStream file;
        file.LoadFromFile(DataFolder + fixture.File);
        const std::vector<uint8_t> prefix = {'j', 'u', 'n', 'k'};
        for (const size_t origin : {size_t{0}, prefix.size()}) {
            std::vector<uint8_t> bytes(prefix.begin(), prefix.begin() + static_cast<ptrdiff_t>(origin));
            bytes.insert(bytes.end(), file.Data().begin(), file.Data().end());
            TMemoryStream stream(bytes);
            stream.SetPosition(static_cast<int64_t>(origin));
            // A bitmap with other content first: nothing of it may survive.
            TBitmap bitmap;
            bitmap.SetPixelFormat(pf8bit);
            bitmap.SetSize(9, 9);

            ReadBitmapFile(stream, bitmap);

            EXPECT_EQ(bitmap.PixelFormat(), fixture.Format);
            EXPECT_EQ(ColourRows(bitmap), PpmColourRows(DataFolder + fixture.Source));
            if (fixture.Format == pf32bit) {
                EXPECT_EQ(StoredAlphas(bitmap), std::vector<uint8_t>(15, 255));
            }
        }
    }
}

// The colours of a raw RGB file (three bytes a pixel), as ColourRows gives
// them.
std::vector<std::string> RgbColourRows(const std::string& fileName, int width)
{
    TMemoryStream file;
    file.LoadFromFile(fileName);
    const std::vector<uint8_t>& bytes = file.Data();
    std::vector<std::string> rows(bytes.size() / 3 / static_cast<size_t>(width));
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
        std::string& row = rows[i / 3 / static_cast<size_t>(width)];
        row += (row.empty() ? "" : " ") + Hex(bytes[i], 2) + Hex(bytes[i + 1], 2) + Hex(bytes[i + 2], 2);
    }
    return rows;
}

// Made in tests/data/bmp from two 4 x 2 RGBA pictures that Pillow wrote from
// lists of pixels: alpha_source.png with alphas 0, 128, 255, 1 / 254, 64, 192,
// 127, and alpha4444_source.png with alphas that 4 bits hold exactly
// (multiples of 17):
//   convert alpha_source.png BMP:alpha_v5.bmp
//   convert alpha4444_source.png -define bmp:subtype=ARGB4444 BMP:alpha_argb4444_v5.bmp
//   python3: Image.open("alpha_source.png").save("alpha_bgra32.bmp"), and
//            the same after putalpha(0) as zero_fourth_bytes.bmp and after
//            putalpha(255) as opaque_bgra32.bmp
// The expected colours are ImageMagick's:
//   convert alpha_v5.bmp -background white -flatten rgb:alpha_over_white.rgb
//     (alpha_bgra32.bmp gives the same bytes)
//   convert zero_fourth_bytes.bmp -alpha off rgb:alpha_colours.rgb
//     (opaque_bgra32.bmp flattened gives the same bytes)
//   convert alpha4444_source.png -background white -flatten rgb:alpha4444_over_white.rgb
//     (from the source: ImageMagick and GraphicsMagick read 4-bit channels as
//     value << 4, so 15 as 240; the bitmap holds the source's values exactly)
TEST(BitmapFileReader, TransparentPixelsComeOutOverWhite)
{
    const struct {
        const char* File;
        const char* Expected;
        uint8_t StoredAlpha;
    } cases[] = {
        {"alpha_v5.bmp", "alpha_over_white.rgb", 255},               // 8-8-8-8 bitfields
        {"alpha_bgra32.bmp", "alpha_over_white.rgb", 255},           // alpha in the fourth byte
        {"alpha_argb4444_v5.bmp", "alpha4444_over_white.rgb", 255},  // 4-4-4-4 bitfields
        {"zero_fourth_bytes.bmp", "alpha_colours.rgb", 0},           // filler, not transparency
        {"opaque_bgra32.bmp", "alpha_colours.rgb", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TMemoryStream stream;
        stream.LoadFromFile(DataFolder + c.File);
        TBitmap bitmap;

        ReadBitmapFile(stream, bitmap);

        EXPECT_EQ(ColourRows(bitmap), RgbColourRows(DataFolder + c.Expected, 4));
        ASSERT_EQ(bitmap.PixelFormat(), pf32bit);
        EXPECT_EQ(StoredAlphas(bitmap), std::vector<uint8_t>(8, c.StoredAlpha));
    }
}

TEST(BitmapFileReader, TopDownRowsComeTopFirst)
{
    THandMadeFile direct;
    direct.Width = 2;
    direct.Height = -2;
    direct.Pixels = {0, 0, 255, 0, 255, 0, 0, 0,  // red, green
                     255, 0, 0, 255, 255, 255, 0, 0};  // blue, white
    THandMadeFile converted = direct;
    converted.BitCount = 16;
    converted.Compression = 3;
    converted.Masks = {0x0F00, 0x00F0, 0x000F};
    converted.Pixels = {0x00, 0x0F, 0xF0, 0x00,  // red, green
                        0x0F, 0x00, 0xFF, 0x0F};  // blue, white
    for (const THandMadeFile& file : {direct, converted}) {
        SCOPED_TRACE(file.BitCount);
        EXPECT_EQ(ColourRows(*ReadBytes(file.Bytes())),
                  (std::vector<std::string>{"ff0000 00ff00", "0000ff ffffff"}));
    }
}

TEST(BitmapFileReader, ExpandsBitfieldChannelsTo8Bits)
{
    struct TCase {
        const char* Name;
        uint32_t HeaderSize;
        uint32_t Compression;
        uint16_t BitCount;
        std::vector<uint32_t> Masks;
        uint32_t Pixel;
        TPixelFormat Format;
        const char* Colour;  // with alpha, laid over white
    };
    const TCase cases[] = {
        // ff3311 at alpha 0x88
        {"4-4-4-4 with alpha", 40, 6, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x8F31, pf32bit, "ff9280"},
        // ff8000 at alpha 0x55
        {"10-10-10-2 in a V5 header", 124, 3, 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
         0x3FF00000 | (512 << 10) | 1 | (1u << 30), pf32bit, "ffd5aa"},
        {"5-5-5 rounds, not replicates", 40, 3, 16, {0x7C00, 0x03E0, 0x001F}, (3 << 10) | (31 << 5) | 16, pf24bit,
         "19ff84"},
        {"5-6-5 stays as stored", 52, 3, 16, {0xF800, 0x07E0, 0x001F}, 0xF800 | (32 << 5) | 1, pf16bit, "ff8208"},
        {"8-8-8 without alpha mask", 56, 3, 32, {0xFF0000, 0xFF00, 0xFF, 0}, 0xAB123456, pf24bit, "123456"},
        // 123456 at alpha 0xab
        {"8-8-8-8 in a V4 header", 108, 3, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0xAB123456, pf32bit, "60778e"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THandMadeFile file;
        file.HeaderSize = c.HeaderSize;
        file.Compression = c.Compression;
        file.BitCount = c.BitCount;
        file.Masks = c.Masks;
        file.Width = 3;
        file.Height = 2;
        const int bytesPerPixel = c.BitCount / 8;
        const int rowSize = (3 * bytesPerPixel + 3) / 4 * 4;
        file.Pixels.assign(static_cast<size_t>(rowSize * 2), 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int i = 0; i < bytesPerPixel; ++i)
                    file.Pixels[static_cast<size_t>(y * rowSize + x * bytesPerPixel + i)] =
                        static_cast<uint8_t>(c.Pixel >> (8 * i));

        const auto bitmap = ReadBytes(file.Bytes());

        EXPECT_EQ(bitmap->PixelFormat(), c.Format);
        const std::string row = std::string(c.Colour) + " " + c.Colour + " " + c.Colour;
        EXPECT_EQ(ColourRows(*bitmap), (std::vector<std::string>{row, row}));
        if (c.Format == pf32bit) {
            EXPECT_EQ(StoredAlphas(*bitmap), std::vector<uint8_t>(6, 255));
        }
    }
}

TEST(BitmapFileReader, ColourTableIsAsLongAsTheFileSays)
{
    THandMadeFile used;  // fewer entries announced than 8 bits allow
    used.BitCount = 8;
    used.Width = 3;
    used.Height = 1;
    used.ColoursUsed = 3;
    used.Colours = {0xFF0000, 0x00FF00, 0x0000FF};
    used.Pixels = {2, 1, 0, 0};
    THandMadeFile cut = used;  // none announced, but the pixels begin after two
    cut.BitCount = 4;
    cut.ColoursUsed = 0;
    cut.Colours = {0xFF0000, 0x00FF00};
    cut.Pixels = {0x10, 0x20, 0, 0};
    THandMadeFile longer = used;  // more entries than 1 bit needs: the first ones count
    longer.BitCount = 1;
    longer.Pixels = {0x40, 0, 0, 0};
    THandMadeFile os2 = used;  // OS/2 2.x header, four bytes an entry
    os2.HeaderSize = 64;
    THandMadeFile shortOs2 = cut;  // OS/2 2.x short header: always the full table
    shortOs2.HeaderSize = 16;
    shortOs2.BitCount = 1;
    shortOs2.Pixels = {0x40, 0, 0, 0};
    shortOs2.Gap = {9, 9, 9};  // and the pixel offset is honoured
    const struct {
        const char* Name;
        THandMadeFile File;
        size_t Entries;
        const char* Colours;
    } cases[] = {
        {"colours used", used, 3, "0000ff 00ff00 ff0000"},
        {"more colours than the depth needs", longer, 2, "ff0000 00ff00 ff0000"},
        {"table cut by the pixel offset", cut, 2, "00ff00 ff0000 000000"},
        {"OS/2 2.x header", os2, 3, "0000ff 00ff00 ff0000"},
        {"OS/2 2.x short header", shortOs2, 2, "ff0000 00ff00 ff0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto bitmap = ReadBytes(c.File.Bytes());
        EXPECT_EQ(bitmap->Palette().size(), c.Entries);
        EXPECT_EQ(ColourRows(*bitmap), std::vector<std::string>{c.Colours});
    }
}

// Four-colour bitmaps of handheld Windows; no tool at hand writes them, so the
// file is put together from the published layout (indexes from the left, two
// bits each, rows filled to four bytes).
TEST(BitmapFileReader, ReadsTwoBitPixels)
{
    THandMadeFile file;
    file.BitCount = 2;
    file.Width = 5;
    file.Height = 2;
    file.Colours = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
    file.Pixels = {0x1B, 0x00, 0, 0, 0xE4, 0xC0, 0, 0};  // bottom row 0 1 2 3 0, top row 3 2 1 0 3
    const auto bitmap = ReadBytes(file.Bytes());
    EXPECT_EQ(ColourRows(*bitmap), (std::vector<std::string>{"ffffff aaaaaa 555555 000000 ffffff",
                                                             "000000 555555 aaaaaa ffffff 000000"}));
}

// A bitmap whose pixel data is a whole JPEG or PNG file, put together from the
// published layout around fixtures of the JPEG and PNG tests (their .rgb files
// are what ImageMagick shows of them; see those folders).
TEST(BitmapFileReader, EmbeddedJPEGAndPNGFilesAreDecodedByTheirOwnReaders)
{
    const std::string data = std::string(ZV_TEST_DATA) + "/";
    const struct {
        const char* File;
        uint32_t Compression;
        int Width, Height;
        int Tolerance;  // JPEG decoders may round differently
    } cases[] = {
        {"jpeg/orientation-1", 4, 8, 6, 3},
        {"png/im_rgba_8", 5, 9, 5, 1},  // its transparency over white, rounded either way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        THandMadeFile file;
        file.BitCount = 0;
        file.Compression = c.Compression;
        file.Width = c.Width;
        file.Height = c.Height;
        file.Pixels = ReadWholeFile(data + c.File + (c.Compression == 4 ? ".jpg" : ".png"));
        const auto bitmap = ReadBytes(file.Bytes());
        ASSERT_EQ(bitmap->Width(), c.Width);
        ASSERT_EQ(bitmap->Height(), c.Height);
        const std::vector<uint8_t> expected = ReadWholeFile(data + c.File + ".rgb");
        std::vector<TBGRA> row(static_cast<size_t>(c.Width));
        for (int y = 0; y < c.Height; ++y) {
            bitmap->ReadRowBGRA(y, row.data());
            for (int x = 0; x < c.Width; ++x) {
                const uint8_t* want = &expected[3 * static_cast<size_t>(y * c.Width + x)];
                const TBGRA& got = row[static_cast<size_t>(x)];
                EXPECT_NEAR(got.R, want[0], c.Tolerance) << x << "," << y;
                EXPECT_NEAR(got.G, want[1], c.Tolerance) << x << "," << y;
                EXPECT_NEAR(got.B, want[2], c.Tolerance) << x << "," << y;
            }
        }
    }
    THandMadeFile notAPicture;  // what the embedded reader says of bytes that are not its format
    notAPicture.Compression = 5;
    notAPicture.BitCount = 0;
    EXPECT_EQ(Outcome(notAPicture.Bytes()).rfind("invalid: ", 0), 0u) << Outcome(notAPicture.Bytes());
}

THandMadeFile RleFile(uint16_t bitCount, int width, int height, std::vector<uint8_t> data)
{
    THandMadeFile file;
    file.BitCount = bitCount;
    file.Compression = bitCount == 8 ? 1 : 2;
    file.Width = width;
    file.Height = height;
    file.Pixels = std::move(data);
    return file;
}

TEST(BitmapFileReader, DecodesRunLengthCodes)
{
    const struct {
        const char* Name;
        THandMadeFile File;
        std::vector<std::string> Indexes;
    } cases[] = {
        {"RLE8",
         RleFile(8, 5, 3,
                 {0x03, 0x01, 0x00, 0x02, 0x01, 0x00, 0x01, 0x02, 0x00, 0x00,  // run, delta right, run, line end
                  0x00, 0x03, 0x05, 0x06, 0x07, 0x00, 0x02, 0x08, 0x00, 0x00,  // absolute run with padding
                  0x00, 0x02, 0x02, 0x00, 0x01, 0x09, 0x00, 0x01}),            // delta right, end of bitmap
         {"00900", "56788", "11102"}},
        {"RLE4",
         RleFile(4, 9, 3,
                 {0x05, 0x12, 0x00, 0x00,                                   // alternating run, line end
                  0x00, 0x03, 0xAB, 0xC0,                                   // absolute run of two bytes
                  0x00, 0x05, 0x34, 0x56, 0x70, 0x00,                       // of three bytes and padding
                  0x00, 0x02, 0x00, 0x01, 0x01, 0xE0, 0x00, 0x01}),         // delta up, end of bitmap
         {"00000000e", "abc345670", "121210000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IndexRows(*ReadBytes(c.File.Bytes())), c.Indexes);
    }
}

TEST(BitmapFileReader, RunLengthCodesNeverLeaveTheImage)
{
    const struct {
        const char* Name;
        THandMadeFile File;
        std::vector<std::string> Indexes;
    } cases[] = {
        {"run past the row end", RleFile(8, 4, 2, {0x06, 0x01, 0x00, 0x00, 0x01, 0x02, 0x00, 0x01}), {"2000", "1111"}},
        {"nibble run past the row end", RleFile(4, 3, 1, {0x07, 0x12, 0x00, 0x01}), {"121"}},
        {"absolute run past the row end",
         RleFile(8, 4, 2, {0x00, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x00, 0x00, 0x01, 0x07, 0x00, 0x01}),
         {"7000", "1234"}},
        {"delta past the last line", RleFile(8, 4, 2, {0x01, 0x01, 0x00, 0x02, 0x00, 0x05, 0x01, 0x02}),
         {"0000", "1000"}},
        {"delta past the row end", RleFile(8, 4, 2, {0x00, 0x02, 0x09, 0x00, 0x01, 0x03, 0x00, 0x00, 0x01, 0x04, 0x00, 0x01}),
         {"4000", "0000"}},
        {"line ends past the last line", RleFile(8, 4, 2, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x05}),
         {"0000", "0000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IndexRows(*ReadBytes(c.File.Bytes())), c.Indexes);
    }
}

TEST(BitmapFileReader, RunLengthDataThatEndsEarlyLeavesTheRestWhiteAndWarns)
{
    // Index n has the colour nnnnnn; "ffffff" marks pixels never decoded.
    auto grays = [](THandMadeFile file) {
        file.Colours = {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555};
        return file;
    };
    THandMadeFile sizeLimited = grays(RleFile(8, 2, 2, {0x01, 0x01, 0x00, 0x00, 0x01, 0x02}));
    sizeLimited.ImageSize = 4;
    const struct {
        const char* Name;
        THandMadeFile File;
        std::vector<std::string> Colours;
    } cases[] = {
        {"inside an absolute run", grays(RleFile(8, 3, 2, {0x00, 0x04, 0x01, 0x02})),
         {"ffffff ffffff ffffff", "111111 222222 ffffff"}},
        {"inside a delta", grays(RleFile(8, 2, 2, {0x01, 0x03, 0x00, 0x02, 0x01})),
         {"ffffff ffffff", "333333 ffffff"}},
        {"without an end-of-bitmap code", grays(RleFile(8, 3, 1, {0x02, 0x05})), {"555555 555555 ffffff"}},
        {"where the image size says", sizeLimited, {"ffffff ffffff", "111111 000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownWarnings warnings;
        const auto bitmap = ReadBytes(c.File.Bytes());
        EXPECT_EQ(ColourRows(*bitmap), c.Colours);
        EXPECT_EQ(warnings.Texts, std::vector<std::string>{"The bitmap's pixel data ends early; the rest of the picture is left white"});
    }
}

TEST(BitmapFileReader, RefusesBrokenFiles)
{
    using TChange = std::function<void(THandMadeFile&)>;
    const auto bitfields = [](THandMadeFile& f, std::vector<uint32_t> masks) {
        f.BitCount = 16;
        f.Compression = 3;
        f.Masks = std::move(masks);
    };
    const std::string invalid = std::string("invalid: ") + SInvalidBitmap;
    const std::string readError = "read error: Stream read error: the file ends early, within its header";
    const struct {
        const char* Name;
        TChange Change;
        std::string Expected;
    } cases[] = {
        {"empty file", [](THandMadeFile& f) { f.KeptBytes = 0; }, readError},
        {"cut in the file header", [](THandMadeFile& f) { f.KeptBytes = 10; }, readError},
        {"cut in the information header", [](THandMadeFile& f) { f.KeptBytes = 30; }, readError},
        {"not BM", [](THandMadeFile& f) { f.Signature = "BA"; }, invalid},
        {"unknown header size", [](THandMadeFile& f) { f.HeaderSize = 20; }, invalid},
        {"zero width", [](THandMadeFile& f) { f.Width = 0; }, invalid},
        {"negative width", [](THandMadeFile& f) { f.Width = -5; }, invalid},
        {"zero height", [](THandMadeFile& f) { f.Height = 0; }, invalid},
        {"smallest height", [](THandMadeFile& f) { f.Height = INT_MIN; }, invalid},
        {"two planes", [](THandMadeFile& f) { f.Planes = 2; }, invalid},
        {"2 bits in a core header", [](THandMadeFile& f) { f.HeaderSize = 12; f.BitCount = 2; }, invalid},
        {"64 bits", [](THandMadeFile& f) { f.BitCount = 64; }, invalid},
        {"16 bits in a core header", [](THandMadeFile& f) { f.HeaderSize = 12; f.BitCount = 16; }, invalid},
        {"JPEG in an OS/2 header", [](THandMadeFile& f) { f.Compression = 4; f.HeaderSize = 64; }, invalid},
        {"PNG in an OS/2 header", [](THandMadeFile& f) { f.Compression = 5; f.HeaderSize = 64; }, invalid},
        {"unknown compression", [](THandMadeFile& f) { f.Compression = 9; }, invalid},
        {"RLE8 at 24 bits", [](THandMadeFile& f) { f.Compression = 1; }, invalid},
        {"RLE4 at 8 bits", [](THandMadeFile& f) { f.BitCount = 8; f.Compression = 2; }, invalid},
        {"bitfields at 24 bits", [](THandMadeFile& f) { f.Compression = 3; f.Masks = {0xFF0000, 0xFF00, 0xFF}; },
         invalid},
        {"top-down RLE", [](THandMadeFile& f) { f.BitCount = 8; f.Compression = 1; f.Height = -3; }, invalid},
        {"overlapping masks", [&](THandMadeFile& f) { bitfields(f, {0xFF00, 0x0FF0, 0x000F}); }, invalid},
        {"mask with a gap", [&](THandMadeFile& f) { bitfields(f, {0xF00F, 0x00F0, 0x0F00}); }, invalid},
        {"mask beyond the pixel", [&](THandMadeFile& f) { bitfields(f, {0x1F0000, 0x07E0, 0x001F}); }, invalid},
        {"bitfields code in an OS/2 header",
         [&](THandMadeFile& f) { bitfields(f, {0xF800, 0x07E0, 0x001F}); f.HeaderSize = 64; }, invalid},
        {"masks overlap the pixels",
         [&](THandMadeFile& f) { bitfields(f, {0xF800, 0x07E0, 0x001F}); f.PixelOffset = 54; }, invalid},
        {"pixel offset beyond the end", [](THandMadeFile& f) { f.PixelOffset = 100000; }, invalid},
        {"pixel offset inside the headers", [](THandMadeFile& f) { f.PixelOffset = 20; }, invalid},
        {"huge width", [](THandMadeFile& f) { f.Width = INT_MAX; }, invalid},
        {"huge height", [](THandMadeFile& f) { f.Height = INT_MAX; }, invalid},
        {"huge top-down height", [](THandMadeFile& f) { f.Height = -INT_MAX; }, invalid},
        {"pixel data cut short", [](THandMadeFile& f) { f.Pixels.pop_back(); }, invalid},
        {"RLE image far larger than its data could fill",
         [](THandMadeFile& f) {
             f.BitCount = 8;
             f.Compression = 1;
             f.Width = f.Height = 20000;
         },
         invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THandMadeFile file;
        c.Change(file);
        EXPECT_EQ(Outcome(file.Bytes()), c.Expected);
    }
}

TEST(BitmapFileReader, ReadsUncompressedPixelsRowByRow)
{
    THandMadeFile file;
    file.Width = 200;
    file.Height = 50;
    file.Pixels.assign(600 * 50, 0x33);
    TLargestReadStream stream(file.Bytes());
    TBitmap bitmap;
    ReadBitmapFile(stream, bitmap);
    EXPECT_EQ(stream.Largest, 600u);
}

TEST(BitmapFileReader, ReadsBackWhatTheWriterWrote)
{
    for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(format);
        TBitmap written;
        written.SetPixelFormat(format);
        written.SetSize(7, 3);
        std::vector<TBGRA> row(7);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 7; ++x) {
                // Opaque, as reading lays whatever a file makes transparent over white.
                const TPaletteEntry& colour = StandardPalette16()[static_cast<size_t>(x * 3 + y) % 16];
                row[static_cast<size_t>(x)] = {colour.Blue, colour.Green, colour.Red, 255};
            }
            written.WriteRowBGRA(y, row.data());
        }
        TMemoryStream stream;
        WriteBitmapFile(stream, written);
        stream.SetPosition(0);

        TBitmap read;
        ReadBitmapFile(stream, read);

        EXPECT_EQ(read.PixelFormat(), format);
        EXPECT_EQ(read.Palette(), written.Palette());
        ASSERT_EQ(read.Width(), 7);
        ASSERT_EQ(read.Height(), 3);
        for (int y = 0; y < 3; ++y)
            EXPECT_TRUE(std::equal(read.ScanLine(y), read.ScanLine(y) + read.RowSize(), written.ScanLine(y))) << y;
    }
}

}  // namespace
