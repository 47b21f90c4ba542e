// PCX files: files written by ImageMagick, GraphicsMagick, netpbm and Pillow
// against the pixels netpbm or ImageMagick shows (tests/data/pcx/
// make_fixtures.sh made both), through the content path (TPCXGraphic) and
// the ".pcx" extension path (TPCXBitmap); then the places where these
// readers decide on their own, on files changed or built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/picture_loading.h"
#include "imaging/format_registry.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "readers/pcx_bitmap.h"
#include "readers/pcx_file.h"
#include "readers/pcx_graphic.h"
#include "readers/pcx_runs.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"
#include "tests/readers/reader_test_support.h"

namespace {

const std::string Damaged =
    "The PCX file is damaged or cut short: the parts of the image it does not hold are left white.";
const std::string InvalidFormat = "Cannot load image. Invalid or unexpected PCX or SCR image format.";

std::string Fixture(const std::string& name)
{
    return std::string(ZV_TEST_DATA) + "/pcx/" + name;
}

TBytes ExpectedPixels(const std::string& name)
{
    return ReadWholeFile(Fixture(name + ".rgb"));
}

// A header for Width x Height pixels, followed by Data.
TBytes MakeFile(int width, int height, uint8_t planes, uint8_t bits, uint16_t bytesPerLine, uint8_t encoding,
                const TBytes& data, uint16_t paletteInfo = 1)
{
    TBytes file(128, 0);
    file[0] = 10;
    file[1] = 5;
    file[2] = encoding;
    file[3] = bits;
    file[8] = uint8_t(width - 1);
    file[9] = uint8_t((width - 1) >> 8);
    file[10] = uint8_t(height - 1);
    file[11] = uint8_t((height - 1) >> 8);
    file[65] = planes;
    file[66] = uint8_t(bytesPerLine);
    file[67] = uint8_t(bytesPerLine >> 8);
    file[68] = uint8_t(paletteInfo);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

bool AllWhite(const TBytes& rgb, size_t from)
{
    return std::all_of(rgb.begin() + ptrdiff_t(from), rgb.end(), [](uint8_t b) { return b == 255; });
}

// What the extension path makes of a fixture.
enum class TExtensionPath {
    Reads,         // one or three planes of 8 bits, two to four planes of 1 bit
    Refuses,       // any other layout, and versions before 5
    TakesAsRuns,   // stored data, read as run-length encoded
};

struct TFixture {
    const char* Name;
    TExtensionPath ExtensionPath;
    int Tolerance = 0;  // alpha over white rounds differently in ImageMagick
};

constexpr auto Reads = TExtensionPath::Reads;
constexpr auto Refuses = TExtensionPath::Refuses;
constexpr auto TakesAsRuns = TExtensionPath::TakesAsRuns;

const TFixture Fixtures[] = {
    {"gm_1bit", Refuses},          {"pillow_1bit", Refuses},        {"netpbm_2bit", Refuses},
    {"netpbm_4bit", Refuses},      {"netpbm_4bit_offset", Refuses}, {"netpbm_4planes", Reads},
    {"netpbm_2planes", Reads},     {"netpbm_3planes", Reads},       {"netpbm_3planes_version3", Refuses},
    {"netpbm_2planes_gray_info", Reads},
    {"netpbm_8bit", Reads},        {"im_8bit", Reads},              {"im_8bit_stored", TakesAsRuns},
    {"gm_8bit", Reads},            {"pillow_8bit", Reads},          {"pillow_gray", Reads},
    {"netpbm_24bit", Reads},       {"im_24bit", Reads},             {"gm_24bit", Reads},
    {"gm_24bit_stored", TakesAsRuns}, {"pillow_24bit", Reads},      {"im_alpha", Refuses, 1},
    {"gm_alpha_stored", Refuses, 1},
};

// Where the packets of the first row end, RowBytes unpacked bytes on.
size_t EndOfFirstRow(const TBytes& file, size_t rowBytes)
{
    size_t at = 128;
    for (size_t produced = 0; produced < rowBytes;) {
        const uint8_t header = file[at++];
        if ((header & 0xC0) == 0xC0) {
            produced += header & 0x3F;
            ++at;
        } else {
            ++produced;
        }
    }
    return at;
}

TEST(PCXGraphic, ReadsWhatOtherProgramsWrite)
{
    for (const TFixture& fixture : Fixtures) {
        const std::string path = Fixture(std::string(fixture.Name) + ".pcx");
        SCOPED_TRACE(path);
        EXPECT_EQ(GlobalFormatList->ClassFromContent(path), TPCXGraphic::StaticClass());
        TShownWarnings warnings;
        const std::unique_ptr<TPicture> picture = LoadPicture(path);
        ASSERT_EQ(picture->Graphic()->ClassType(), TPCXGraphic::StaticClass());
        EXPECT_LE(LargestDifference(PixelsAsRGB(static_cast<const TBitmap&>(*picture->Graphic())),
                                    ExpectedPixels(fixture.Name)),
                  fixture.Tolerance);
        EXPECT_TRUE(warnings.Texts.empty());
    }
}

// The extension path decodes one or three planes of 8 bits and the EGA's
// planes of 1 bit, always as run length encoded data; other files are
// refused rather than left blank.
TEST(PCXBitmap, ReadsTheEightBitLayoutsOtherProgramsWrite)
{
    for (const TFixture& fixture : Fixtures) {
        const std::string path = Fixture(std::string(fixture.Name) + ".pcx");
        SCOPED_TRACE(path);
        const TBytes bytes = ReadWholeFile(path);
        if (fixture.ExtensionPath == Refuses) {
            EXPECT_NE(LoadFailureWith<TPCXBitmap>(bytes), "(loaded)");
        }
        if (fixture.ExtensionPath == Reads) {
            EXPECT_EQ(PixelsAsRGB(*LoadWith<TPCXBitmap>(bytes)), ExpectedPixels(fixture.Name));
        }
    }
    EXPECT_EQ(LoadFailureWith<TPCXBitmap>(ReadWholeFile(Fixture("netpbm_4bit.pcx"))), "PCX Error");
}

// Screen captures (identifier 205) are left to their extension: ".scr"
// leads to TPCXGraphic, ".pcx" to TPCXBitmap.
TEST(PCXGraphic, ScreenCapturesLoadByTheirExtension)
{
    TTemporaryFolder folder;
    for (const char* name : {"netpbm_8bit", "netpbm_24bit", "netpbm_4bit"}) {
        SCOPED_TRACE(name);
        TBytes capture = ReadWholeFile(Fixture(std::string(name) + ".pcx"));
        capture[0] = 205;
        for (const char* extension : {".scr", ".pcx"}) {
            const std::string path = folder.File(std::string(name) + extension);
            WriteWholeFile(path, capture);
            EXPECT_EQ(GlobalFormatList->ClassFromContent(path), nullptr);
            if (std::string(extension) == ".pcx" && std::string(name) == "netpbm_4bit") {
                EXPECT_THROW(LoadPicture(path), EGraphicFormat);
                continue;
            }
            const std::unique_ptr<TPicture> picture = LoadPicture(path);
            EXPECT_STREQ(picture->Graphic()->ClassName(),
                         extension == std::string(".scr") ? "TPCXGraphic" : "TPCXBitmap");
            EXPECT_EQ(PixelsAsRGB(static_cast<const TBitmap&>(*picture->Graphic())), ExpectedPixels(name));
        }
    }
}

TEST(PCXGraphic, ExtensionsLeadToTheirClasses)
{
    const std::pair<const char*, const char*> cases[] = {
        {"pcx", "TPCXBitmap"}, {"PCX", "TPCXBitmap"}, {"pcc", "TPCXGraphic"}, {"Scr", "TPCXGraphic"}};
    for (const auto& [extension, className] : cases) {
        const TGraphicClass found = TPicture::ClassForExtension(extension);
        ASSERT_NE(found, nullptr) << extension;
        EXPECT_STREQ(found->Name, className) << extension;
    }
}

TEST(PCXGraphic, ProbeLooksWithoutMoving)
{
    const TBytes file = ReadWholeFile(Fixture("netpbm_4bit.pcx"));
    struct TCase {
        size_t Offset;
        uint8_t Value;
        bool Accepted;
    };
    const TCase cases[] = {{0, 10, true},  {0, 12, true},  {0, 205, false}, {0, 11, false}, {1, 0, true},
                           {1, 2, true},   {1, 3, true},   {1, 1, false},   {1, 4, false},  {2, 0, true},
                           {2, 2, false}};
    for (const TCase& c : cases) {
        TBytes bytes(3, 0xEE);
        bytes.insert(bytes.end(), file.begin(), file.end());
        bytes[3 + c.Offset] = c.Value;
        TMemoryStream stream(bytes);
        stream.SetPosition(3);
        EXPECT_EQ(TPCXGraphic::ProbeStream(stream), c.Accepted) << c.Offset << ":" << int(c.Value);
        EXPECT_EQ(stream.Position(), 3);
    }
    // More than the header must remain.
    for (size_t size : {size_t{128}, size_t{129}}) {
        TMemoryStream stream(TBytes(file.begin(), file.begin() + ptrdiff_t(size)));
        EXPECT_EQ(TPCXGraphic::ProbeStream(stream), size > 128);
    }
}

TEST(PCXGraphic, HeaderDescribesTheImage)
{
    TMemoryStream stream(ReadWholeFile(Fixture("netpbm_4bit_offset.pcx")));
    TPCXGraphic graphic;
    ASSERT_TRUE(graphic.ReadHeader(stream, 0));
    EXPECT_EQ(graphic.Props.PixelWidth, 9);  // XMin 3, XMax 11
    EXPECT_EQ(graphic.Props.PixelHeight, 4);
    EXPECT_EQ(graphic.Props.SampleCount, 1);
    EXPECT_EQ(graphic.Props.SampleBits, 4);
    EXPECT_EQ(graphic.Props.PixelBits, 4);
    EXPECT_EQ(graphic.Props.ColorModel, clrIndexed);
    EXPECT_EQ(graphic.Props.CompressionKind, ckRLE);

    TMemoryStream truecolour(ReadWholeFile(Fixture("gm_24bit_stored.pcx")));
    ASSERT_TRUE(graphic.ReadHeader(truecolour, 0));
    EXPECT_EQ(graphic.Props.PixelBits, 24);
    EXPECT_EQ(graphic.Props.ColorModel, clrRGB);
    EXPECT_EQ(graphic.Props.CompressionKind, ckNone);

    TMemoryStream pillow(ReadWholeFile(Fixture("pillow_8bit.pcx")));
    ASSERT_TRUE(graphic.ReadHeader(pillow, 0));
    EXPECT_EQ(graphic.Props.XDensity, 100);
    EXPECT_EQ(graphic.Props.YDensity, 100);
}

// One plane of 1 bit shows black and white whatever colours the header's
// map gives (netpbm shows them).
TEST(PCXGraphic, OneBitImagesAreBlackAndWhite)
{
    const std::string path = Fixture("netpbm_1bit_colours.pcx");
    const TBytes file = ReadWholeFile(path);
    const TBytes shownByNetpbm = ExpectedPixels("netpbm_1bit_colours");
    const std::unique_ptr<TPicture> picture = LoadPicture(path);
    const auto& bitmap = static_cast<const TBitmap&>(*picture->Graphic());
    EXPECT_EQ(bitmap.PixelFormat(), pf1bit);
    const TBytes pixels = PixelsAsRGB(bitmap);
    ASSERT_EQ(pixels.size(), shownByNetpbm.size());
    for (size_t i = 0; i < pixels.size(); i += 3) {
        const bool firstEntry = std::equal(file.begin() + 16, file.begin() + 19, shownByNetpbm.begin() + ptrdiff_t(i));
        EXPECT_EQ(TBytes(pixels.begin() + ptrdiff_t(i), pixels.begin() + ptrdiff_t(i) + 3),
                  TBytes(3, firstEntry ? 0 : 255));
    }
}

// Two-bit pixels become 4-bit values 0, 5, 10 and 15, and the palette holds
// each of the four header colours over the matching range.
TEST(PCXGraphic, TwoBitPixelsSpreadOverSixteenEntries)
{
    const TBytes file = ReadWholeFile(Fixture("netpbm_2bit.pcx"));
    const auto graphic = LoadWith<TPCXGraphic>(file);
    EXPECT_EQ(graphic->PixelFormat(), pf4bit);
    const TPalette& palette = graphic->Palette();
    ASSERT_EQ(palette.size(), 16u);
    for (int k = 0; k < 16; ++k) {
        const uint8_t* entry = &file[16 + 3 * (3 * k / 15)];
        EXPECT_EQ(palette[size_t(k)], (TPaletteEntry{entry[0], entry[1], entry[2], 0})) << k;
    }
    for (int y = 0; y < graphic->Height(); ++y)
        for (int x = 0; x < graphic->Width(); ++x)
            EXPECT_EQ(GetPackedIndex(graphic->ScanLine(y), x, 4) % 5, 0);
}

// Version 3 files carry no palette of their own: the standard 16 colours.
TEST(PCXGraphic, VersionThreeUsesTheStandardPalette)
{
    TBytes file = ReadWholeFile(Fixture("netpbm_4bit.pcx"));
    file[1] = 3;
    const auto graphic = LoadWith<TPCXGraphic>(file);
    EXPECT_EQ(graphic->Palette(), StandardPalette16());
}

// Without the block at the end, an 8-bit image takes gray levels when the
// header says gray, else the bitmap's own palette; all its data are pixels.
TEST(PCXGraphic, EightBitPaletteWithoutTheBlock)
{
    TBytes data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i % 191);
    const TBytes plain = MakeFile(25, 40, 1, 8, 25, 0, data);
    const auto defaultPalette = LoadWith<TPCXGraphic>(plain);
    EXPECT_EQ(defaultPalette->Palette(), DefaultPalette(pf8bit));
    EXPECT_EQ(defaultPalette->ScanLine(39)[24], 999 % 191);

    const auto gray = LoadWith<TPCXGraphic>(MakeFile(25, 40, 1, 8, 25, 0, data, 2));
    EXPECT_EQ(gray->Palette()[77], (TPaletteEntry{77, 77, 77, 0}));
}

TEST(PCXGraphic, LayoutsItCannotShowAreRefused)
{
    for (const auto& [planes, bits] : {std::pair{1, 3}, {1, 16}, {2, 2}, {3, 4}, {4, 2}, {2, 8}, {3, 2}}) {
        const TBytes file = MakeFile(3, 1, uint8_t(planes), uint8_t(bits), 6, 0, TBytes(64));
        EXPECT_EQ(LoadFailureWith<TPCXGraphic>(file), "Invalid color format in PCX file.") << planes << "x" << bits;
    }
    EXPECT_EQ(LoadFailureWith<TPCXGraphic>(MakeFile(3, 1, 5, 8, 6, 0, TBytes(64))),
              "Sample count per pixel does not correspond to the given color scheme.");
}

TEST(PCXGraphic, BadHeadersEndInClearMessages)
{
    TBytes otherIdentifier = MakeFile(3, 1, 1, 8, 4, 0, TBytes(8));
    otherIdentifier[0] = 12;  // passes the content test, but holds no image
    TBytes emptyBox = MakeFile(3, 1, 1, 8, 4, 0, TBytes(8));
    emptyBox[4] = 5;  // XMin above XMax

    struct TCase {
        TBytes Bytes;
        std::string Message;
    };
    const TCase cases[] = {
        {otherIdentifier, InvalidFormat},
        {emptyBox, InvalidFormat},
        {MakeFile(9, 1, 1, 8, 8, 0, TBytes(9)), InvalidFormat},  // lines narrower than the image
        {MakeFile(17, 1, 3, 8, 16, 1, TBytes(9)), InvalidFormat},
        {MakeFile(4000, 4000, 3, 8, 4000, 1, TBytes(64)),
         "Cannot load image. Its size of 4000 x 4000 pixels does not fit the PCX file."},
        {TBytes(100, 10), "Stream read error: the file ends early, within its header"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LoadFailureWith<TPCXGraphic>(c.Bytes), c.Message);
}

// The rows a cut-short file does not hold, and the end of the row it cuts,
// come out white, with a warning.
TEST(PCXGraphic, CutShortFilesKeepWhatTheyHold)
{
    struct TCase {
        const char* Name;
        uint8_t Encoding;
        TBytes Data;
        TBytes Kept;  // the gray levels of the pixels that keep their data
    };
    // Gray 5 x 3 pixels: row 1 cut after 2 pixels, stored and packed (with a
    // run that loses its value byte); a run up to row 0's end; no data.
    const TCase cases[] = {
        {"stored", 0, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {"packed", 1, {1, 2, 3, 4, 5, 6, 7, 0xC3}, {1, 2, 3, 4, 5, 6, 7}},
        {"packed, cut at a row's end", 1, {0xC5, 9}, {9, 9, 9, 9, 9}},
        {"empty", 1, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownWarnings warnings;
        const auto graphic = LoadWith<TPCXGraphic>(MakeFile(5, 3, 1, 8, 5, c.Encoding, c.Data, 2));
        EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
        const TBytes pixels = PixelsAsRGB(*graphic);
        for (size_t i = 0; i < c.Kept.size(); ++i)
            EXPECT_EQ(pixels[3 * i], c.Kept[i]) << i;
        EXPECT_TRUE(AllWhite(pixels, 3 * c.Kept.size()));
    }
}

// Three planes: a row whose blue plane is missing has no whole pixel.
TEST(PCXGraphic, CutShortPlanesLeaveTheirPixelsWhite)
{
    const TBytes whole = ReadWholeFile(Fixture("gm_24bit_stored.pcx"));
    const TBytes expected = ExpectedPixels("gm_24bit_stored");
    const size_t rowBytes = 3 * 5;
    for (const size_t cut : {rowBytes + 5 + 5 + 2, rowBytes + 5 + 3}) {
        SCOPED_TRACE(cut);
        TShownWarnings warnings;
        const auto graphic = LoadWith<TPCXGraphic>(TBytes(whole.begin(), whole.begin() + 128 + ptrdiff_t(cut)));
        EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
        const size_t kept = cut > rowBytes + 10 ? 5 + 2 : 5;
        const TBytes pixels = PixelsAsRGB(*graphic);
        EXPECT_EQ(TBytes(pixels.begin(), pixels.begin() + ptrdiff_t(3 * kept)),
                  TBytes(expected.begin(), expected.begin() + ptrdiff_t(3 * kept)));
        EXPECT_TRUE(AllWhite(pixels, 3 * kept));
    }
}

// EGA planes of one bit (netpbm's 8 colours in three planes) cut after the
// first row: both readers keep that row and leave the rest white.
TEST(PCXGraphic, CutShortBitPlanesKeepTheirWholeRows)
{
    const TBytes whole = ReadWholeFile(Fixture("netpbm_3planes.pcx"));
    const TBytes expected = ExpectedPixels("netpbm_3planes");
    const TBytes cut(whole.begin(), whole.begin() + ptrdiff_t(EndOfFirstRow(whole, 3 * 2)));
    const size_t firstRow = 3 * 11;
    for (const bool contentPath : {true, false}) {
        SCOPED_TRACE(contentPath ? "TPCXGraphic" : "TPCXBitmap");
        TShownWarnings warnings;
        const TBytes pixels = contentPath ? PixelsAsRGB(*LoadWith<TPCXGraphic>(cut))
                                          : PixelsAsRGB(*LoadWith<TPCXBitmap>(cut));
        EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
        ASSERT_EQ(pixels.size(), expected.size());
        EXPECT_EQ(TBytes(pixels.begin(), pixels.begin() + ptrdiff_t(firstRow)),
                  TBytes(expected.begin(), expected.begin() + ptrdiff_t(firstRow)));
        EXPECT_TRUE(AllWhite(pixels, firstRow));
    }
}

// A palette without white turns the bitmap into true colour for the white.
TEST(PCXGraphic, CutShortIndexedImagesWithoutWhiteBecomeTrueColour)
{
    TBytes file = ReadWholeFile(Fixture("netpbm_2bit.pcx"));
    file[16 + 3] = file[16 + 4] = file[16 + 5] = 200;  // the second colour was white
    const TBytes expected = ExpectedPixels("netpbm_2bit");
    const size_t firstRow = EndOfFirstRow(file, 2);
    file.resize(firstRow);
    TShownWarnings warnings;
    const auto graphic = LoadWith<TPCXGraphic>(file);
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
    EXPECT_EQ(graphic->PixelFormat(), pf24bit);
    const TBytes pixels = PixelsAsRGB(*graphic);
    for (size_t i = 0; i < 15; ++i)
        EXPECT_EQ(pixels[i], expected[i] == 255 ? 200 : expected[i]) << i;
    EXPECT_TRUE(AllWhite(pixels, 15));
}

TEST(PCXRuns, MeasureWhatTheDecoderReadsAndWrites)
{
    struct TCase {
        TBytes Packed;
        size_t Wanted, PackedBytes, UnpackedBytes;
    };
    const TCase cases[] = {
        {{0xC3, 7, 0x12}, 4, 3, 4},
        {{0xFF, 1, 2}, 5, 2, 5},      // a run cut at the bytes wanted is read whole
        {{0xC0, 0x55, 1}, 1, 3, 1},   // a run of nothing
        {{1, 2, 0xC4}, 9, 3, 2},      // the value byte is missing
        {{1, 2, 3}, 2, 2, 2},
    };
    for (const TCase& c : cases) {
        const TPCXRunExtent extent = MeasurePCXRuns(c.Packed.data(), c.Packed.size(), c.Wanted);
        EXPECT_EQ(extent.PackedBytes, c.PackedBytes);
        EXPECT_EQ(extent.UnpackedBytes, c.UnpackedBytes);
    }
}

TEST(PCXGraphic, ReportsProgressRowByRow)
{
    EXPECT_EQ(ProgressOfLoading<TPCXGraphic>(ReadWholeFile(Fixture("netpbm_4bit.pcx"))),
              (std::vector<std::string>{"0/0/0/0-0/Preparing...", "2/0/0/0-0/", "0/0/0/0-0/Transfering...",
                                        "1/0/1/0-0/", "1/25/1/1-0/", "1/50/1/2-0/", "1/75/1/3-0/", "2/0/0/4-0/"}));
}

// The extension path reads from the stream's start and takes the data as
// run-length encoded, whatever the header says.
TEST(PCXBitmap, ReadsEveryFileAsRunLengthEncodedFromItsStart)
{
    const TBytes file = MakeFile(3, 1, 1, 8, 3, 0, {0xC2, 7, 9});
    EXPECT_EQ(LoadWith<TPCXGraphic>(file)->ScanLine(0)[0], 0xC2);
    TMemoryStream stream(file);
    stream.SetPosition(50);
    TPCXBitmap bitmap;
    bitmap.LoadFromStream(stream);
    EXPECT_EQ(TBytes(bitmap.ScanLine(0), bitmap.ScanLine(0) + 3), (TBytes{7, 7, 9}));
}

// A run may cross from one plane into the next within a row; the extension
// path unpacks each row on its own and drops the part of a run that crosses
// into the next row, where the content path unpacks all rows in one go.
TEST(PCXBitmap, RunsCrossPlanesButNotRows)
{
    const TBytes planes = MakeFile(2, 1, 3, 8, 2, 1, {0xC3, 5, 6, 0xC2, 7});
    const TBytes expected = {5, 5, 7, 5, 6, 7};
    EXPECT_EQ(PixelsAsRGB(*LoadWith<TPCXGraphic>(planes)), expected);
    EXPECT_EQ(PixelsAsRGB(*LoadWith<TPCXBitmap>(planes)), expected);

    const TBytes rows = MakeFile(2, 2, 1, 8, 2, 1, {0xC3, 9, 4, 4}, 2);
    EXPECT_EQ(PixelsAsRGB(*LoadWith<TPCXGraphic>(rows)), (TBytes{9, 9, 9, 9, 9, 9, 9, 9, 9, 4, 4, 4}));
    const auto bitmap = LoadWith<TPCXBitmap>(rows);
    EXPECT_EQ(bitmap->ScanLine(0)[1], 9);
    EXPECT_EQ(TBytes(bitmap->ScanLine(1), bitmap->ScanLine(1) + 2), (TBytes{4, 4}));
}

TEST(PCXBitmap, BadFilesEndInItsMessages)
{
    TBytes version3 = ReadWholeFile(Fixture("netpbm_8bit.pcx"));
    version3[1] = 3;
    struct TCase {
        TBytes Bytes;
        std::string Message;
    };
    const TCase cases[] = {
        {version3, "Invalid PCX Version (Ver.5 needed)"},
        {ReadWholeFile(Fixture("netpbm_2bit.pcx")), "PCX Error"},
        {MakeFile(30000, 1, 3, 8, 30000, 1, TBytes(4000)), InvalidFormat},  // rows beyond the row buffer
        {MakeFile(9, 1, 1, 8, 8, 1, TBytes(9)), InvalidFormat},
        {MakeFile(4000, 4000, 3, 8, 4000, 1, TBytes(64)),
         "Cannot load image. Its size of 4000 x 4000 pixels does not fit the PCX file."},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LoadFailureWith<TPCXBitmap>(c.Bytes), c.Message);
}

TEST(PCXBitmap, CutShortRowsComeOutWhite)
{
    const TBytes whole = ReadWholeFile(Fixture("netpbm_24bit.pcx"));
    const TBytes expected = ExpectedPixels("netpbm_24bit");
    TShownWarnings complete;
    EXPECT_EQ(PixelsAsRGB(*LoadWith<TPCXBitmap>(whole)), expected);
    EXPECT_TRUE(complete.Texts.empty());

    TShownWarnings warnings;
    const auto bitmap =
        LoadWith<TPCXBitmap>(TBytes(whole.begin(), whole.begin() + ptrdiff_t(EndOfFirstRow(whole, 15))));
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
    const TBytes pixels = PixelsAsRGB(*bitmap);
    EXPECT_EQ(TBytes(pixels.begin(), pixels.begin() + 15), TBytes(expected.begin(), expected.begin() + 15));
    EXPECT_TRUE(AllWhite(pixels, 15));
}

}  // namespace
