/*
 * Builds icon files in memory, loads them with TIcon and checks the size, the pixels or the
 * exception raised. A TDib describes one picture, Encode turns it into header, colour table,
 * colour rows and mask, and IconFile puts such images behind a directory; fixtures written by
 * other programs come in through FixtureBytes. Many of the corrupt cases take the output of these
 * builders and change one field or cut it short. The directory's size and depth stay 0 unless a
 * test sets them, because the choice of an image must rest on the images themselves.
 */
#include "formats/icon/icon.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/byte_order.h"
#include "platform/messages.h"
#include "platform/streams.h"

// Readable failures; at global scope so that the test macros find it for
// TBGRA, and static so that each test file may have its own.
static std::ostream& operator<<(std::ostream& out, const TBGRA& pixel)
{
    // The channels are converted to int because a uint8_t would be printed as a character.
    return out << "BGRA(" << int{pixel.B} << ", " << int{pixel.G} << ", " << int{pixel.R} << ", " << int{pixel.A}
               << ")";
}

namespace {

using TBytes = std::vector<uint8_t>;

// The members stand in the order blue, green, red, alpha, so red has its 255 in third place.
constexpr TBGRA kRed{0, 0, 255, 255};
constexpr TBGRA kLime{0, 255, 0, 255};
constexpr TBGRA kBlue{255, 0, 0, 255};
constexpr TBGRA kWhite{255, 255, 255, 255};
constexpr TBGRA kBlack{0, 0, 0, 255};


// Names are relative to the ico folder and may lead into a subfolder, as "png/rgba_8.png" does.
TBytes FixtureBytes(const std::string& name)
{
    TMemoryStream stream;
    stream.LoadFromFile(std::string(ZV_TEST_DATA) + "/ico/" + name);
    return stream.TakeData();
}

// Exceptions pass to the caller, so this suits files that should load; the corrupt cases call
// LoadFromStream themselves.
TIcon LoadIcon(const TBytes& bytes)
{
    TIcon icon;
    TMemoryStream stream(bytes);
    icon.LoadFromStream(stream);
    return icon;
}

// --- Icon files built here ---------------------------------------------------

uint32_t Packed(const TBGRA& pixel)
{
    // Written low byte first, the result gives the bytes B, G, R, A: kRed is 0xFFFF0000. Alpha is
    // widened to uint32_t before the shift because 255 << 24 does not fit an int.
    return pixel.B | (pixel.G << 8) | (pixel.R << 16) | (uint32_t{pixel.A} << 24);
}

// Rows are padded to whole groups of 32 bits. A width of 9 takes 4 bytes at 1 bit, and 28 at 24
// bits, where 216 bits round up to 7 groups.
size_t RowSize(int width, int bits)
{
    return (static_cast<size_t>(width) * bits + 31) / 32 * 4;
}

// The tests fill this by position, {width, height, bits, table, value, mask}, so changing the
// order of the members changes what those lists mean.
struct TDib {
    int Width = 1;
    int Height = 1;
    int Bits = 32;
    std::vector<TBGRA> ColourTable;  // for 1, 4 and 8 bits
    // Encode calls this for each pixel, so it has to be set; calling an empty std::function
    // throws.
    std::function<uint32_t(int, int)> Value;  // the index, or Packed(colour)
    // True makes the pixel transparent in the mask. The default leaves the whole picture opaque.
    std::function<bool(int, int)> Masked = [](int, int) { return false; };
};

// Rows are written from the bottom up, first those of the colours and then those of the mask,
// while Value and Masked count y from the top.
TBytes Encode(const TDib& dib)
{
    TBytes out;
    // The header length comes first. The height field is doubled because an icon's bitmap counts
    // its colour rows and its mask rows together: a picture 4 high states 8.
    for (const uint32_t field : {40u, static_cast<uint32_t>(dib.Width), static_cast<uint32_t>(2 * dib.Height)})
        AppendLE32(out, field);
    AppendLE16(out, 1);
    AppendLE16(out, static_cast<uint16_t>(dib.Bits));
    // The first of these six fields is the compression, 0 for none, and the fifth is the number of
    // colour table entries. The corrupt cases address both by their offsets, 16 and 32.
    for (const uint32_t field : {0u, 0u, 0u, 0u, static_cast<uint32_t>(dib.ColourTable.size()), 0u})
        AppendLE32(out, field);
    // A table entry takes four bytes; the fourth is reserved and not an alpha value.
    for (const TBGRA& colour : dib.ColourTable)
        out.insert(out.end(), {colour.B, colour.G, colour.R, 0});
    for (int y = dib.Height - 1; y >= 0; --y) {
        TBytes row(RowSize(dib.Width, dib.Bits));
        for (int x = 0; x < dib.Width; ++x) {
            // Up to 8 bits the value is an index packed into the row. Above that its low bytes are
            // written in order, so at 24 bits the alpha in the top byte is dropped.
            const uint32_t value = dib.Value(x, y);
            if (dib.Bits <= 8)
                SetPackedIndex(row.data(), x, dib.Bits, static_cast<uint8_t>(value));
            else
                for (int byte = 0; byte < dib.Bits / 8; ++byte)
                    row[static_cast<size_t>(x * dib.Bits / 8 + byte)] = static_cast<uint8_t>(value >> (8 * byte));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    // The mask has one bit per pixel and its own row padding, whatever the depth of the colours.
    for (int y = dib.Height - 1; y >= 0; --y) {
        TBytes row(RowSize(dib.Width, 1));
        for (int x = 0; x < dib.Width; ++x)
            SetPackedIndex(row.data(), x, 1, dib.Masked(x, y));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// One colour all over: index 0 of a one-entry table, or the colour itself.
TBytes Uniform(int width, int height, int bits, const TBGRA& colour)
{
    if (bits <= 8)
        return Encode({width, height, bits, {colour}, [](int, int) { return 0u; }});
    // Capturing colour by reference works because Encode calls the function before it returns and
    // keeps nothing of it.
    return Encode({width, height, bits, {}, [&](int, int) { return Packed(colour); }});
}

// An entry given as just its image, {bytes}, leaves the directory claims at 0.
struct TEntry {
    TBytes Image;
    // What the directory claims; the reader must not rely on it.
    uint8_t Width = 0;
    uint8_t Height = 0;
    uint16_t Bits = 0;
};

// The size and offset fields are worked out from the images, so they agree with the file. Tests
// that need a wrong one change it afterwards.
TBytes IconFile(const std::vector<TEntry>& entries, uint16_t type = 1)
{
    TBytes out;
    for (const uint16_t field : {uint16_t{0}, type, static_cast<uint16_t>(entries.size())})
        AppendLE16(out, field);
    // The images start behind the 6-byte header and 16 bytes per entry, at 22 for one entry and at
    // 38 for two, and follow each other without gaps.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const TEntry& entry : entries) {
        out.insert(out.end(), {entry.Width, entry.Height, 0, 0});
        AppendLE16(out, 1);
        AppendLE16(out, entry.Bits);
        AppendLE32(out, static_cast<uint32_t>(entry.Image.size()));
        AppendLE32(out, offset);
        offset += static_cast<uint32_t>(entry.Image.size());
    }
    for (const TEntry& entry : entries)
        out.insert(out.end(), entry.Image.begin(), entry.Image.end());
    return out;
}

// A failed size check leaves this function before any pixel is read, but the calling test goes on.
// Of the pixels only two opposite corners are compared.
void ExpectUniform(const TIcon& icon, int width, int height, const TBGRA& colour)
{
    ASSERT_EQ(icon.Width(), width);
    ASSERT_EQ(icon.Height(), height);
    EXPECT_EQ(icon.Pixel(0, 0), colour);
    EXPECT_EQ(icon.Pixel(width - 1, height - 1), colour);
}

// --- Fixtures written by ImageMagick 6.9 -------------------------------------
//
// All start from a 2 x 2 picture: red, lime / blue, transparent.
//   convert -size 2x2 xc:none -fill red -draw "point 0,0" -fill lime -draw "point 1,0"
//           -fill blue -draw "point 0,1" SCALING NAME.ico
// with SCALING
//   two_sizes.ico     \( -clone 0 -scale 8x8 \) \( -clone 0 -scale 16x16 \) -delete 0
//                     (32-bit bitmaps of 8 and 16 pixels)
//   palette_mask.ico  -scale 8x8 -type PaletteAlpha (4 bits; the mask holds the transparency)
//   png_256.ico       -scale 256x256 (a PNG image)

struct TQuadrantFixture {
    const char* Name;
    int Side;
};

// Lets a failure message show the fixture's name as the parameter instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const TQuadrantFixture& fixture)
{
    return out << fixture.Name;
}

class IconFixtureTest : public testing::TestWithParam<TQuadrantFixture> {};

TEST_P(IconFixtureTest, ShowsTheLargestImageWithItsTransparency)
{
    // two_sizes.ico holds 8 and 16 pixel images, and expecting a side of 16 shows that the larger
    // one was taken.
    const TIcon icon = LoadIcon(FixtureBytes(GetParam().Name));
    const int side = GetParam().Side;
    ASSERT_EQ(icon.Width(), side);
    ASSERT_EQ(icon.Height(), side);
    const int half = side / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const TBGRA& pixel = icon.Pixel(x, y);
            // In the transparent quarter only the alpha is compared, as the colour beneath it may
            // differ between the fixtures.
            if (x >= half && y >= half)
                ASSERT_EQ(pixel.A, 0) << "at " << x << ", " << y;
            else
                ASSERT_EQ(pixel, y < half ? (x < half ? kRed : kLime) : kBlue) << "at " << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(ImageMagick, IconFixtureTest,
                         testing::Values(TQuadrantFixture{"two_sizes.ico", 16},
                                         TQuadrantFixture{"palette_mask.ico", 8},
                                         TQuadrantFixture{"png_256.ico", 256}));

// --- Bitmap images -------------------------------------------------------------

TEST(IconBitmapTest, ReadsEveryDepthWithItsMask)
{
    // 9 pixels wide, so that rows need padding and the mask a second byte.
    const std::vector<TBGRA> colours = {kRed, kLime, kBlue, kWhite};
    for (const int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const uint32_t colourCount = bits == 1 ? 2 : 4;
        // The factor 3 makes the rows start differently, so rows read in the wrong order are
        // noticed: row 1 begins with index 3 of 4 colours, or 1 of 2.
        auto index = [&](int x, int y) { return static_cast<uint32_t>(x + 3 * y) % colourCount; };
        // Pixel 8 of row 0 is masked, and its bit is the one that lies in the mask's second byte.
        auto masked = [](int x, int y) { return (x + y) % 4 == 0; };
        TDib dib{9, 2, bits, {}, index, masked};
        if (bits <= 8)
            dib.ColourTable.assign(colours.begin(), colours.begin() + colourCount);
        else  // 32 bits with alpha 0 throughout: the mask decides
            dib.Value = [&](int x, int y) { return Packed(colours[index(x, y)]) & 0xFFFFFF; };

        const TIcon icon = LoadIcon(IconFile({{Encode(dib)}}));
        ASSERT_EQ(icon.Width(), 9);
        ASSERT_EQ(icon.Height(), 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 9; ++x) {
                // A masked pixel is expected to keep its colour; only its alpha becomes 0.
                TBGRA expected = colours[index(x, y)];
                expected.A = masked(x, y) ? 0 : 255;
                EXPECT_EQ(icon.Pixel(x, y), expected) << "at " << x << ", " << y;
            }
    }
}

TEST(IconBitmapTest, AlphaOfThirtyTwoBitImagesOverridesTheMask)
{
    // The mask marks the whole picture as transparent, yet the alphas have to come through as
    // stored. One alpha other than 0 is enough for that, whereas with alpha 0 throughout the mask
    // would decide.
    const std::vector<uint8_t> alphas = {0, 1, 128, 255};
    const TDib dib{2, 2, 32, {}, [&](int x, int y) { return Packed({0, 0, 255, alphas[x + 2 * y]}); },
                   [](int, int) { return true; }};
    const TIcon icon = LoadIcon(IconFile({{Encode(dib)}}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(icon.Pixel(x, y).A, alphas[x + 2 * y]);
}

// alpha_no_mask.ico: Pillow 9.4 saved a 3 x 2 RGBA picture (alphas 255, 128,
// 0 / 200, 1, 64) with bitmap_format="bmp", which writes a 32-bit image
// without the mask. The expected colours are ImageMagick's:
//   convert 'alpha_no_mask.ico[0]' -background white -flatten rgb:alpha_no_mask.rgb
TEST(IconBitmapTest, ThirtyTwoBitImagesWithoutMaskShowTheirAlpha)
{
    const TIcon icon = LoadIcon(FixtureBytes("alpha_no_mask.ico"));
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 2);
    // The expected file was flattened onto white, so the canvas has to be white before the icon is
    // blended onto it.
    bitmap.Canvas().FillRect({0, 0, 3, 2}, RGBColor(255, 255, 255));
    bitmap.Canvas().Draw(0, 0, icon);

    const TBytes expected = FixtureBytes("alpha_no_mask.rgb");
    // Three bytes for each of 3 x 2 pixels. A fixture of another size has to stop here, before the
    // loop indexes into it.
    ASSERT_EQ(expected.size(), 3u * 3 * 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint8_t* rgb = &expected[static_cast<size_t>(3 * (3 * y + x))];
            EXPECT_EQ(bitmap.PixelColor(x, y), RGBColor(rgb[0], rgb[1], rgb[2])) << "at " << x << ", " << y;
        }
}

TEST(IconBitmapTest, ReadsCursorFiles)
{
    // Type 2 marks a cursor, whose directory holds the hotspot in place of planes and depth; the
    // image data has the same form as in an icon.
    ExpectUniform(LoadIcon(IconFile({{Uniform(3, 3, 24, kBlue)}}, 2)), 3, 3, kBlue);
}

// --- Choosing the image ---------------------------------------------------------

TEST(IconChoiceTest, TakesTheLargestImageThenTheDeepest)
{
    // The 16 and 24 pixel images are deeper than the winner but smaller, so size must count before
    // depth. Among the three of 32 pixels the 8-bit one wins, and it stands between the others so
    // that neither the first nor the last place would give the same answer.
    const TIcon icon = LoadIcon(IconFile({{Uniform(16, 16, 32, kRed)},
                                          {Uniform(32, 32, 4, kLime)},
                                          {Uniform(32, 32, 8, kBlue)},
                                          {Uniform(32, 32, 1, kWhite)},
                                          {Uniform(24, 24, 32, kBlack)}}));
    ExpectUniform(icon, 32, 32, kBlue);
}

TEST(IconChoiceTest, JudgesSizeAndDepthByTheImagesNotTheDirectory)
{
    // rgba_8.png and palette_8.png: 7 x 5, 32 and 8 bits per pixel.
    const TBytes rgbaPng = FixtureBytes("png/rgba_8.png");
    const TBytes palettePng = FixtureBytes("png/palette_8.png");

    // The 4 x 4 image claims the largest size but is the smallest. The other two are both 7 x 5,
    // and the PNG's real 32 bits beat the bitmap's 24 although the directory says 8 against 32.
    const TIcon pngWins = LoadIcon(IconFile({{Uniform(4, 4, 32, kRed), 0, 0, 32},  // claims 256 x 256
                                             {rgbaPng, 7, 5, 8},
                                             {Uniform(7, 5, 24, kLime), 7, 5, 32}}));
    ASSERT_EQ(pngWins.Width(), 7);
    ASSERT_EQ(pngWins.Height(), 5);
    // This colour and alpha tell the PNG from the plain lime bitmap of the same size.
    EXPECT_EQ(pngWins.Pixel(1, 0), (TBGRA{20, 0, 40, 225}));

    // The reverse case: the PNG has 8 bits and claims 32, the bitmap has 24 and claims 1.
    const TIcon bitmapWins = LoadIcon(IconFile({{palettePng, 7, 5, 32}, {Uniform(7, 5, 24, kLime), 7, 5, 1}}));
    ExpectUniform(bitmapWins, 7, 5, kLime);
}

// --- Saving ------------------------------------------------------------------------

TEST(IconSaveTest, LoadsBackWhatItSaved)
{
    // The factors give each channel its own pattern without overflowing a byte: the largest alpha
    // is 31 * 8 + 2 = 250.
    const TBytes varied = Encode({9, 3, 32, {}, [](int x, int y) {
                                      return Packed({static_cast<uint8_t>(20 * x), static_cast<uint8_t>(70 * y),
                                                     static_cast<uint8_t>(x + y), static_cast<uint8_t>(31 * x + y)});
                                  }});
    // Alpha is 0 throughout, so on loading the mask decides. A saved mask that left these pixels
    // opaque would show up below, as would colours lost beneath transparency.
    const TBytes transparent = Encode({3, 2, 32, {}, [](int x, int y) { return static_cast<uint32_t>(x + 10 * y); },
                                       [](int, int) { return true; }});
    for (const TBytes& file : {IconFile({{varied}}), IconFile({{transparent}}), FixtureBytes("png_256.ico")}) {
        TIcon original = LoadIcon(file);
        SCOPED_TRACE(std::to_string(original.Width()) + " x " + std::to_string(original.Height()));
        // Behind other data, as when an icon is embedded in a larger stream.
        TMemoryStream stream(TBytes{'x', 'y', 'z'});
        // Without this the icon would be written over the three bytes that stand in front of it.
        stream.Seek(0, soEnd);
        original.SaveToStream(stream);
        const TBytes& saved = stream.Data();
        // 22 bytes are the header and one directory entry. The checks below read from them, each
        // offset moved by the 3 bytes in front.
        ASSERT_GE(saved.size(), 3u + 22u);
        EXPECT_EQ(ReadLE16(&saved[3 + 2]), 1);                        // an icon
        EXPECT_EQ(ReadLE16(&saved[3 + 4]), 1);                        // with one image
        EXPECT_EQ(saved[3 + 6], original.Width() % 256);              // 256 is written as 0
        EXPECT_EQ(ReadLE16(&saved[3 + 12]), 32);                      // of 32 bits

        // Loading starts at the icon and not at the start of the stream, so saving and loading
        // must count the image's offset from the same place.
        stream.SetPosition(3);
        TIcon loaded;
        loaded.LoadFromStream(stream);
        ASSERT_EQ(loaded.Width(), original.Width());
        ASSERT_EQ(loaded.Height(), original.Height());
        for (int y = 0; y < original.Height(); ++y)
            for (int x = 0; x < original.Width(); ++x)
                ASSERT_EQ(loaded.Pixel(x, y), original.Pixel(x, y)) << "at " << x << ", " << y;
    }
}

TEST(IconSaveTest, EmptyIconWritesNothing)
{
    TIcon icon;
    TMemoryStream stream;
    icon.SaveToStream(stream);
    EXPECT_EQ(stream.Size(), 0);
}

// --- Drawing and assigning ------------------------------------------------------------

TEST(IconDrawTest, TransparentPixelsLeaveTheCanvasShowing)
{
    // Red, with a transparent 2 x 2 hole in the middle.
    const TIcon icon = LoadIcon(IconFile({{Encode({4, 4, 32, {}, [](int x, int y) {
                                                       // The hole's pixels are white with alpha 0. If they
                                                       // were drawn in spite of that, white would appear
                                                       // where blue is expected.
                                                       const bool hole = x >= 1 && x <= 2 && y >= 1 && y <= 2;
                                                       return hole ? Packed(kWhite) & 0xFFFFFF : Packed(kRed);
                                                   }})}}));
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(6, 6);
    bitmap.Canvas().FillRect({0, 0, 6, 6}, RGBColor(0, 0, 255));
    bitmap.Canvas().Draw(1, 1, icon);

    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // Drawing at 1, 1 moves the icon to 1..4 and its hole from 1..2 to 2..3. On the 6 x 6
            // canvas this leaves a border of one pixel, which shows that nothing is painted
            // outside the icon.
            const bool onIcon = x >= 1 && x <= 4 && y >= 1 && y <= 4;
            const bool inHole = x >= 2 && x <= 3 && y >= 2 && y <= 3;
            const TColor expected = onIcon && !inHole ? RGBColor(255, 0, 0) : RGBColor(0, 0, 255);
            EXPECT_EQ(bitmap.PixelColor(x, y), expected) << "at " << x << ", " << y;
        }
}

TEST(IconAssignTest, CopiesIconsAndRefusesOtherPictures)
{
    // The 24-bit source has no alpha of its own, so comparing with kBlue also checks that its
    // pixels arrive opaque.
    const TIcon source = LoadIcon(IconFile({{Uniform(3, 2, 24, kBlue)}}));
    TIcon copy;
    copy.Assign(source);
    ExpectUniform(copy, 3, 2, kBlue);

    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    EXPECT_THROW(copy.Assign(bitmap), EConvertError);
}

// --- Corrupt and truncated files --------------------------------------------------------

enum class TFault { InvalidIcon, InvalidPng, ReadError };

struct TCorruptIcon {
    // Also becomes the end of the test's name, so it must be unique and made of letters and digits
    // only.
    const char* Name;
    // Called in the test body and not while the cases are registered, so fixtures are read only
    // when their case runs.
    std::function<TBytes()> Make;
    // ReadError means an EReadError. The other two both arrive as EInvalidGraphic and are told
    // apart by their message.
    TFault Fault;
};

std::ostream& operator<<(std::ostream& out, const TCorruptIcon& corrupt)
{
    return out << corrupt.Name;
}

// Positions in a file with one entry: the directory fields and, from 22 on,
// the image.
constexpr size_t kCountField = 4;
// The single entry starts at 6, behind the file header; its size field lies 8 bytes into it and
// its offset field 12.
constexpr size_t kSizeField = 14;
constexpr size_t kOffsetField = 18;
constexpr size_t kImageStart = 22;

TBytes ValidIcon()
{
    // The image takes 76 bytes: 40 for the header, 4 for one table entry, 16 for the colour rows
    // and 16 for the mask. With the 22 bytes in front of it the file has 98.
    return IconFile({{Uniform(4, 4, 8, kRed)}});
}

TBytes WithLE32(TBytes bytes, size_t position, uint32_t value)
{
    // The bytes are a copy, so the caller's vector stays as it was, and at() throws if the
    // position lies outside the file.
    for (int byte = 0; byte < 4; ++byte)
        bytes.at(position + byte) = static_cast<uint8_t>(value >> (8 * byte));
    return bytes;
}

TBytes WithLE16(TBytes bytes, size_t position, uint16_t value)
{
    bytes.at(position) = static_cast<uint8_t>(value);
    bytes.at(position + 1) = static_cast<uint8_t>(value >> 8);
    return bytes;
}

// A bitmap header field of ValidIcon changed.
TBytes WithImageField(size_t fieldOffset, uint32_t value)
{
    // fieldOffset counts from the start of the image: 4 is the width, 8 the doubled height, and 12
    // covers the planes and the depth together, so 1 | 16 << 16 means one plane of 16 bits.
    return WithLE32(ValidIcon(), kImageStart + fieldOffset, value);
}

TBytes CutTo(TBytes bytes, size_t size)
{
    // resize would lengthen the data with zeros if size were the larger one, so callers must pass
    // less than the current length.
    bytes.resize(size);
    return bytes;
}

// An icon whose only image is Image cut to Size bytes, the directory agreeing.
TBytes WithImageCut(const TBytes& image, size_t size)
{
    // The size field is taken from the shortened image. The file is therefore complete and the
    // fault lies in the image, which calls for InvalidIcon or InvalidPng; cutting the finished
    // file gives ReadError.
    return IconFile({{CutTo(image, size)}});
}

class CorruptIconTest : public testing::TestWithParam<TCorruptIcon> {};

TEST_P(CorruptIconTest, RaisesTheExpectedError)
{
    // Made before the try block, so that an error while building the bytes is not mistaken for the
    // one expected from loading.
    const TBytes bytes = GetParam().Make();
    TIcon icon;
    TMemoryStream stream(bytes);
    try {
        icon.LoadFromStream(stream);
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& error) {
        // Reaching this handler already rules out ReadError. The remaining two faults differ in
        // the message: an exact text for icons, a common beginning for PNG images.
        ASSERT_NE(GetParam().Fault, TFault::ReadError) << error.Message();
        if (GetParam().Fault == TFault::InvalidIcon)
            EXPECT_EQ(error.Message(), SInvalidIcon);
        else
            EXPECT_EQ(error.Message().rfind("PNG image is not valid", 0), 0u) << error.Message();
    } catch (const EReadError& error) {
        EXPECT_EQ(GetParam().Fault, TFault::ReadError);
        // Where the file ends: in the directory, or an image lies beyond it.
        EXPECT_TRUE(error.Message().starts_with("Stream read error: the file ends early, within its image "))
            << error.Message();
    }
}

// 4 x 4 at 32 bits: 40 header bytes, 64 colour bytes and 16 mask bytes.
const TBytes kImage32 = Uniform(4, 4, 32, kRed);

// The cuts follow the layout. DirectoryCut leaves 8 of the entry's 16 bytes. ColourRowsCut keeps
// 32 of 64 colour bytes. MaskCut keeps 8 of 16 mask bytes and is refused even at 32 bits, where
// only a mask that is absent altogether is accepted. BrokenSmallerImage shows that a faulty image
// spoils the file even when a larger, intact one would be chosen.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorruptIconTest,
    testing::Values(
        TCorruptIcon{"EmptyFile", [] { return TBytes{}; }, TFault::ReadError},
        TCorruptIcon{"HeaderCut", [] { return CutTo(ValidIcon(), 4); }, TFault::ReadError},
        TCorruptIcon{"ReservedNotZero", [] { return WithLE16(ValidIcon(), 0, 1); }, TFault::InvalidIcon},
        TCorruptIcon{"UnknownType", [] { return WithLE16(ValidIcon(), 2, 3); }, TFault::InvalidIcon},
        TCorruptIcon{"CountZero", [] { return WithLE16(ValidIcon(), kCountField, 0); }, TFault::InvalidIcon},
        TCorruptIcon{"DirectoryCut", [] { return CutTo(ValidIcon(), 14); }, TFault::ReadError},
        TCorruptIcon{"OffsetPastTheEnd", [] { return WithLE32(ValidIcon(), kOffsetField, 0x10000); },
                     TFault::ReadError},
        TCorruptIcon{"SizePastTheEnd", [] { return CutTo(ValidIcon(), ValidIcon().size() - 1); },
                     TFault::ReadError},
        TCorruptIcon{"SizeHuge", [] { return WithLE32(ValidIcon(), kSizeField, 0xFFFFFFFF); }, TFault::InvalidIcon},
        TCorruptIcon{"SizeZero", [] { return WithLE32(ValidIcon(), kSizeField, 0); }, TFault::InvalidIcon},
        TCorruptIcon{"ImageShorterThanItsHeader", [] { return WithImageCut(kImage32, 20); }, TFault::InvalidIcon},
        TCorruptIcon{"HeaderSizeTooSmall", [] { return WithImageField(0, 12); }, TFault::InvalidIcon},
        TCorruptIcon{"HeaderSizePastTheImage", [] { return WithImageField(0, 0x1000); }, TFault::InvalidIcon},
        TCorruptIcon{"WidthZero", [] { return WithImageField(4, 0); }, TFault::InvalidIcon},
        TCorruptIcon{"WidthTooLarge", [] { return WithImageField(4, 2000); }, TFault::InvalidIcon},
        TCorruptIcon{"HeightZero", [] { return WithImageField(8, 0); }, TFault::InvalidIcon},
        TCorruptIcon{"HeightNegative", [] { return WithImageField(8, static_cast<uint32_t>(-8)); },
                     TFault::InvalidIcon},
        TCorruptIcon{"SixteenBits", [] { return WithImageField(12, 1 | 16 << 16); }, TFault::InvalidIcon},
        TCorruptIcon{"Compressed", [] { return WithImageField(16, 1); }, TFault::InvalidIcon},
        TCorruptIcon{"ColourTableTooLarge", [] { return WithImageField(32, 257); }, TFault::InvalidIcon},
        TCorruptIcon{"ColourRowsCut", [] { return WithImageCut(kImage32, 40 + 32); }, TFault::InvalidIcon},
        TCorruptIcon{"MaskCut", [] { return WithImageCut(kImage32, 40 + 64 + 8); }, TFault::InvalidIcon},
        // Only 32-bit images may do without the mask.
        TCorruptIcon{"MaskMissingAt24Bits", [] { return WithImageCut(Uniform(4, 4, 24, kRed), 40 + 48); },
                     TFault::InvalidIcon},
        TCorruptIcon{"BrokenSmallerImage",
                     [] { return IconFile({{CutTo(kImage32, 50)}, {Uniform(8, 8, 32, kRed)}}); },
                     TFault::InvalidIcon},
        TCorruptIcon{"PngWithBadCrc",
                     [] {
                         TBytes png = FixtureBytes("png/palette_8.png");
                         // One flipped bit is enough, because the checksum stored with the chunk
                         // no longer matches its data.
                         png[png.size() - 30] ^= 0x40;  // inside IDAT
                         return IconFile({{png}});
                     },
                     TFault::InvalidPng},
        TCorruptIcon{"PngWithImageDataCut",
                     [] {
                         const TBytes png = FixtureBytes("png/rgba_8.png");
                         // A PNG ends with the 12 bytes of its IEND chunk, so removing 30 also
                         // takes away the end of the chunk before it.
                         return WithImageCut(png, png.size() - 30);
                     },
                     TFault::InvalidPng},
        // wide_1100.png: convert -size 1100x1 xc:white -strip -define png:color-type=0
        //                        -define png:bit-depth=1 wide_1100.png
        TCorruptIcon{"PngWiderThanAnIcon", [] { return IconFile({{FixtureBytes("png/wide_1100.png")}}); },
                     TFault::InvalidIcon}),
    [](const testing::TestParamInfo<TCorruptIcon>& info) { return std::string(info.param.Name); });

TEST(Icon, AssigningAnUnrelatedKindIsRefused)
{
    TIcon icon;
    TBitmap bitmap;
    try {
        // The message has to name both classes, the source first and then the target.
        icon.Assign(bitmap);
        FAIL();
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "Cannot assign a TBitmap to a TIcon");
    }
}

}  // namespace
