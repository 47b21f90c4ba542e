#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/picture_loading.h"
#include "imaging/format_registry.h"
#include "imaging/row_sink.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "readers/sgi_graphic.h"
#include "tests/largest_read_stream.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"
#include "tests/readers/reader_test_support.h"

namespace {

const std::string Folder = std::string(ZV_TEST_DATA) + "/sgi/";
const std::string Damaged =
    "The SGI file is damaged or cut short: the parts of the image it does not hold are left white.";

struct THeaderFields {
    uint16_t Magic = 474;
    uint8_t Storage = 0;
    uint8_t ValueBytes = 1;
    uint16_t Dimension = 3;
    uint16_t Width = 1;
    uint16_t Height = 1;
    uint16_t Channels = 1;
};

TBytes Header(const THeaderFields& f)
{
    TBytes bytes;
    AppendBig16(bytes, f.Magic);
    bytes.push_back(f.Storage);
    bytes.push_back(f.ValueBytes);
    for (const uint16_t field : {f.Dimension, f.Width, f.Height, f.Channels})
        AppendBig16(bytes, field);
    bytes.resize(512);
    return bytes;
}

bool AllWhite(TBytes::const_iterator first, TBytes::const_iterator last)
{
    return std::all_of(first, last, [](uint8_t b) { return b == 255; });
}

// The fixtures are written by tests/data/sgi/make_fixtures.sh with
// ImageMagick, GraphicsMagick, netpbm and Pillow in every layout they write
// (1, 3 and 4 channels; 8 and 16 bits; verbatim and run-length); each .rgb
// file beside them holds what Pillow shows over white. 16-bit gray values
// show their high byte, as Pillow shows them.
TEST(SGIGraphic, ReadsWhatOtherProgramsWrite)
{
    int checked = 0;
    for (const std::string& name : FolderEntries(Folder)) {
        if (!name.ends_with(".sgi"))
            continue;
        SCOPED_TRACE(name);
        const std::string path = Folder + name;
        EXPECT_EQ(GlobalFormatList->ClassFromContent(path), TSGIGraphic::StaticClass());
        const std::unique_ptr<TPicture> picture = LoadPicture(path);
        const TBytes pixels = PixelsAsRGB(static_cast<const TBitmap&>(*picture->Graphic()));
        const TBytes expected = ReadWholeFile(Folder + name.substr(0, name.size() - 4) + ".rgb");
        ASSERT_EQ(pixels.size(), expected.size());
        // Blending alpha over white may round the other way.
        EXPECT_LE(LargestDifference(pixels, expected), name.find("rgba") != std::string::npos ? 1 : 0);
        ++checked;
    }
    EXPECT_EQ(checked, 24);
}

// Takes the rows handed over as red, green, blue, and how many rows the
// reader held meanwhile.
class TRecordingSink final : public TRowSink {
public:
    explicit TRecordingSink(const TBitmap& reader) : FReader(reader) {}
    void StartRows(TImageSize size) override { Size = size; }
    void TakeRow(const uint8_t* bgr) override
    {
        for (int x = 0; x < Size.Width; ++x)
            Pixels.insert(Pixels.end(), {bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]});
        MostRowsHeld = std::max(MostRowsHeld, FReader.Height());
    }

    TImageSize Size;
    TBytes Pixels;
    int MostRowsHeld = 0;

private:
    const TBitmap& FReader;
};

// The file's rows are stored from the bottom up; handed over they go top to
// bottom, and the reader never holds more than the row it decodes.
TEST(SGIGraphic, HandsRowsOverTopToBottomHoldingOneRow)
{
    int checked = 0;
    for (const std::string& name : FolderEntries(Folder)) {
        if (!name.ends_with(".sgi"))
            continue;
        SCOPED_TRACE(name);
        TSGIGraphic reader;
        TRecordingSink sink(reader);
        reader.RowSink = &sink;
        TMemoryStream stream(ReadWholeFile(Folder + name));
        reader.LoadFromStream(stream);
        EXPECT_EQ(sink.Size, (TImageSize{7, 4}));
        EXPECT_EQ(sink.MostRowsHeld, 1);
        const TBytes expected = ReadWholeFile(Folder + name.substr(0, name.size() - 4) + ".rgb");
        EXPECT_LE(LargestDifference(sink.Pixels, expected), name.find("rgba") != std::string::npos ? 1 : 0);
        ++checked;
    }
    EXPECT_EQ(checked, 24);
}

TEST(SGIGraphic, LoadsIntoTheBitmapFormatOfItsChannels)
{
    struct Case {
        uint16_t Channels;
        TPixelFormat Format;
    };
    for (const Case& c : {Case{1, pf8bit}, Case{2, pf8bit}, Case{3, pf24bit}, Case{4, pf32bit}}) {
        const auto graphic = LoadWith<TSGIGraphic>(Header({.Channels = c.Channels}) + TBytes(c.Channels, 255));
        EXPECT_EQ(graphic->PixelFormat(), c.Format) << c.Channels;
    }
    // Gray levels are indices into a ramp of 256 grays; the bottom row comes
    // first in the file.
    const auto gray = LoadWith<TSGIGraphic>(Header({.Height = 2}) + TBytes{10, 20});
    EXPECT_EQ(gray->Palette().size(), 256u);
    EXPECT_EQ(gray->Palette()[20], (TPaletteEntry{20, 20, 20, 0}));
    EXPECT_EQ(gray->ScanLine(0)[0], 20);
    EXPECT_EQ(gray->ScanLine(1)[0], 10);
}

// No program at hand writes gray with alpha; its second channel is laid over
// white like every other alpha.
TEST(SGIGraphic, GrayWithAlphaIsLaidOverWhite)
{
    const TBytes levels = {0, 100, 200}, alpha = {255, 128, 0};
    const auto graphic = LoadWith<TSGIGraphic>(Header({.Width = 3, .Channels = 2}) + levels + alpha);
    EXPECT_EQ(TBytes(graphic->ScanLine(0), graphic->ScanLine(0) + 3), (TBytes{0, 177, 255}));

    // 16 bits a value: the high bytes count.
    const TBytes wide = {0, 1, 100, 2, 200, 3, 255, 9, 128, 9, 0, 9};
    const auto deep = LoadWith<TSGIGraphic>(Header({.ValueBytes = 2, .Width = 3, .Channels = 2}) + wide);
    EXPECT_EQ(TBytes(deep->ScanLine(0), deep->ScanLine(0) + 3), (TBytes{0, 177, 255}));
}

TEST(SGIGraphic, StorageOtherThanOneIsVerbatim)
{
    const auto graphic = LoadWith<TSGIGraphic>(Header({.Storage = 2, .Width = 2, .Channels = 3}) + TBytes{1, 2, 3, 4, 5, 6});
    EXPECT_EQ(PixelsAsRGB(*graphic), (TBytes{1, 3, 5, 2, 4, 6}));
}

TEST(SGIGraphic, CutShortRowsLeaveTheRestWhiteAndWarn)
{
    const std::string name = "netpbm_rgb_8-rle";
    const TBytes whole = ReadWholeFile(Folder + name + ".sgi");
    const TBytes expected = ReadWholeFile(Folder + name + ".rgb");
    {
        TShownWarnings warnings;
        LoadWith<TSGIGraphic>(whole);
        EXPECT_TRUE(warnings.Texts.empty());
    }
    // The blue channel's top row is stored last: a run of 2, a literal of
    // 2, a run of 3 and the end. Without its last 4 bytes it gives 3 pixels.
    TShownWarnings warnings;
    const auto graphic = LoadWith<TSGIGraphic>(TBytes(whole.begin(), whole.end() - 4));
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
    const TBytes pixels = PixelsAsRGB(*graphic);
    const ptrdiff_t kept = 3 * 3, rowBytes = 7 * 3;
    EXPECT_EQ(TBytes(pixels.begin(), pixels.begin() + kept), TBytes(expected.begin(), expected.begin() + kept));
    EXPECT_TRUE(AllWhite(pixels.begin() + kept, pixels.begin() + rowBytes));
    EXPECT_EQ(TBytes(pixels.begin() + rowBytes, pixels.end()), TBytes(expected.begin() + rowBytes, expected.end()));
}

TEST(SGIGraphic, RowsTheFileDoesNotHoldAreWhite)
{
    // Run-length tables for 2 rows of 2 pixels: row 0 packed at 528, row 1
    // said to lie past the end of the file.
    TBytes file = Header({.Storage = 1, .Width = 2, .Height = 2});
    AppendBig32(file, 528);
    AppendBig32(file, 9000);
    AppendBig32(file, 3);
    AppendBig32(file, 3);
    file = file + TBytes{0x02, 7, 0x00};  // a run of two 7s, then the end of the row
    TShownWarnings warnings;
    const auto graphic = LoadWith<TSGIGraphic>(file);
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
    EXPECT_EQ(PixelsAsRGB(*graphic), (TBytes{255, 255, 255, 255, 255, 255, 7, 7, 7, 7, 7, 7}));
}

// A damaged scan table may give a row the length of the whole file; no more
// of it is read than the row's packets could use.
TEST(SGIGraphic, ReadsNoMorePackedBytesThanARowCanUse)
{
    TBytes file = Header({.Storage = 1, .Width = 4});
    AppendBig32(file, 520);
    AppendBig32(file, 1 << 20);
    file = file + TBytes{0x04, 9, 0x00} + TBytes((1 << 20) - 3, 0x81);  // four 9s, the end, then filler
    TLargestReadStream stream(file);
    TSGIGraphic reader;
    reader.LoadFromStream(stream);
    EXPECT_EQ(PixelsAsRGB(reader), TBytes(12, 9));
    EXPECT_LE(stream.Largest, 512u);  // the header
}

TEST(SGIGraphic, BadFilesEndInClearMessages)
{
    struct Case {
        TBytes Bytes;
        std::string Message;
    };
    const Case cases[] = {
        {Header({.Magic = 475}) + TBytes{0}, "Cannot load image. Invalid or unexpected sgi, bw or rgb(a) image format."},
        {TBytes(100, 0), "Stream read error: the file ends early, within its header"},
        {Header({.Channels = 5}) + TBytes(5, 0), "Sample count per pixel does not correspond to the given color scheme."},
        {Header({.ValueBytes = 3}) + TBytes(3, 0), "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16."},
        {Header({.Storage = 1, .Width = 100, .Height = 60000, .Channels = 3}) + TBytes(8, 0),
         "Cannot load image. Its size of 100 x 60000 pixels does not fit the SGI file."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadFailureWith<TSGIGraphic>(c.Bytes), c.Message);
}

TEST(SGIGraphic, ProbeLooksWithoutMoving)
{
    struct Case {
        TBytes Bytes;
        bool Accepted;
    };
    const Case cases[] = {
        {Header({}) + TBytes{1}, true},
        {Header({.ValueBytes = 2, .Dimension = 1}) + TBytes{1, 2}, true},
        {Header({}), false},  // nothing after the header
        {Header({.Magic = 475}) + TBytes{1}, false},
        {Header({.ValueBytes = 0}) + TBytes{1}, false},
        {Header({.ValueBytes = 3}) + TBytes{1}, false},
        {Header({.Dimension = 0}) + TBytes{1}, false},
        {Header({.Dimension = 4}) + TBytes{1}, false},
    };
    for (const Case& c : cases) {
        TMemoryStream stream(c.Bytes);
        stream.SetPosition(0);
        EXPECT_EQ(TSGIGraphic::ProbeStream(stream), c.Accepted) << int(c.Bytes[3]) << " " << int(c.Bytes[5]);
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(SGIGraphic, ReportsProgressRowByRow)
{
    EXPECT_EQ(ProgressOfLoading<TSGIGraphic>(Header({.Width = 2, .Height = 4}) + TBytes(8, 0)),
              (std::vector<std::string>{"0/0/0/0-2/Preparing...", "2/100/1/0-2/", "0/0/0/0-2/Transfering...",
                                        "1/0/1/0-2/", "1/25/1/1-2/", "1/50/1/2-2/", "1/75/1/3-2/", "2/100/1/4-2/"}));
}

}  // namespace
