// Windows metafiles: the LibreOffice fixtures, and drawings built record by
// record from the formats' published layouts, checked against the pixels
// their geometry gives (with a margin for anti-aliased edges).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "formats/metafile/metafile.h"
#include "platform/streams.h"
#include "tests/formats/metafile/metafile_builder.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/test_pictures.h"

namespace {

struct TRGB {
    uint8_t R, G, B;
    bool operator==(const TRGB&) const = default;
};

constexpr TRGB White{255, 255, 255};
constexpr TRGB Red{255, 0, 0};
constexpr TRGB Blue{0, 0, 255};
constexpr TRGB Green{0, 128, 0};

// A drawn picture as three bytes a pixel, row after row without padding. At does no range check,
// so tests compare the size first or stay well inside it.
struct TDrawn {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Rgb;
    TRGB At(int x, int y) const
    {
        const size_t i = (size_t(y) * size_t(Width) + size_t(x)) * 3;
        return {Rgb[i], Rgb[i + 1], Rgb[i + 2]};
    }
};

std::unique_ptr<TMetafile> Load(const TMetafileBytes& bytes)
{
    // The stream ends with this call, so the metafile must not depend on it afterwards.
    TMemoryStream stream(bytes);
    auto metafile = std::make_unique<TMetafile>();
    metafile->LoadFromStream(stream);
    return metafile;
}

// As the conversion draws it: at its own size onto white.
TDrawn Draw(const TMetafile& metafile)
{
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(metafile.Width(), metafile.Height());
    // A metafile paints just its shapes. Without this fill the tests could not expect white
    // between them.
    target.Canvas().FillRect({0, 0, metafile.Width(), metafile.Height()}, 0xFFFFFF);
    target.Canvas().Draw(0, 0, metafile);
    return {metafile.Width(), metafile.Height(), PixelsAsRGB(target)};
}

// Pixels whose expected colour is known (nothing on anti-aliased edges)
// that came out otherwise, as "x,y" for the failure message.
std::vector<std::string> Mismatches(const TDrawn& drawn, const std::function<std::optional<TRGB>(double, double)>& expected)
{
    std::vector<std::string> wrong;
    // The expected colour is asked for at the pixel's centre, so pixel (10, 10) is judged at
    // (10.5, 10.5).
    for (int y = 0; y < drawn.Height; ++y)
        for (int x = 0; x < drawn.Width; ++x)
            if (const auto colour = expected(x + 0.5, y + 0.5); colour && !(drawn.At(x, y) == *colour))
                wrong.push_back(std::to_string(x) + "," + std::to_string(y));
    return wrong;
}

// Inside by more than Margin: the colour; outside by more: nothing said here.
std::optional<bool> InsideBox(double x, double y, double left, double top, double right, double bottom, double margin)
{
    // With a left edge of 10 and a margin of 1, pixel 11 (centre 11.5) is the first inside and
    // pixel 8 (centre 8.5) the last outside. Pixels 9 and 10 stay undecided.
    if (x > left + margin && x < right - margin && y > top + margin && y < bottom - margin)
        return true;
    if (x < left - margin || x > right + margin || y < top - margin || y > bottom + margin)
        return false;
    return std::nullopt;
}

std::optional<bool> InsideEllipse(double x, double y, double cx, double cy, double rx, double ry)
{
    // Scaling by the radii puts the edge at r = 1. For a horizontal radius of 40 the undecided
    // band runs from 2 pixels inside the edge to 2.4 outside.
    const double r = std::hypot((x - cx) / rx, (y - cy) / ry);
    if (r < 0.95)
        return true;
    if (r > 1.06)
        return false;
    return std::nullopt;
}

// Projects the point onto the line and clamps to the two ends. For (50, 90) and the segment (10,
// 90) - (50, 130), t is 0.5 and the distance about 28.3. The ends must differ, as the squared
// length is the divisor.
double DistanceToSegment(double x, double y, double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const double t = std::clamp(((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - x1 - t * dx, y - y1 - t * dy);
}

// The simple drawing, 200 x 150 pixels: a red rectangle, a blue ellipse, a
// green polyline 4 pixels wide and black text "Zv" 30 pixels high at (120, 100).
constexpr double TextLeft = 120, TextTop = 100, TextRight = 190, TextBottom = 140;

std::optional<TRGB> SimpleDrawingAt(double x, double y)
{
    const auto rect = InsideBox(x, y, 10, 10, 90, 60, 1);
    const auto ellipse = InsideEllipse(x, y, 150, 40, 40, 30);
    const double line = std::min(DistanceToSegment(x, y, 10, 90, 50, 130), DistanceToSegment(x, y, 50, 130, 90, 90));
    if (rect == true)
        return Red;
    if (ellipse == true)
        return Blue;
    // The pen reaches 2 pixels to either side of the line. Below 1 the colour is sure, above 3 the
    // pen no longer counts, and between them the edge is left undecided.
    if (line < 1)
        return Green;
    // Glyph shapes depend on the font drawn, so no colour is expected near the text; DarkPixelsIn
    // checks that area instead.
    const bool nearText = x > TextLeft - 2 && x < TextRight && y > TextTop - 2 && y < TextBottom;
    // Comparing with false matters: an undecided result equals neither true nor false, so edge
    // pixels fall through to no expectation.
    if (rect == false && ellipse == false && line > 3 && !nearText)
        return White;
    return std::nullopt;
}

// Counts pixels below 100 in all three channels. The green used here has 128 and so does not count
// as text. Right and bottom are exclusive.
int DarkPixelsIn(const TDrawn& drawn, int left, int top, int right, int bottom)
{
    int dark = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            dark += drawn.At(x, y).R < 100 && drawn.At(x, y).G < 100 && drawn.At(x, y).B < 100;
    return dark;
}

TMetafileBytes Latin1Text(const std::string& text) { return TMetafileBytes(text.begin(), text.end()); }

// Good for ASCII alone, where the high byte of each UTF-16 unit is zero.
TMetafileBytes Utf16Text(const std::string& ascii)
{
    TMetafileBytes bytes;
    for (char c : ascii) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    }
    return bytes;
}

// Logical units ten to a pixel: the placeable box 2000 x 1500 at 960 a inch.
TMetafileBytes SimpleWmf()
{
    // Created objects take the lowest free slot, counted from 0 in order of creation: null pen 0,
    // brushes 1 and 2, green pen 3, font 4. Record 0x012D selects by these numbers, so moving a
    // creation record changes what is selected.
    TWmfBuilder wmf;
    // Parameters run in reverse, so the extent {1500, 2000} is height before width and the text
    // position {1000, 1200} is y before x. The polyline's points keep the order x, y after their
    // count.
    wmf.Record(0x020B, {0, 0})                                          // window origin
        .Record(0x020C, {1500, 2000})                                   // window extent
        .Record(0x02FA, {5, 0, 0, 0, 0})                                // null pen: 0
        .Record(0x02FC, {0, LowWord(0x0000FF), HighWord(0x0000FF), 0})  // red brush: 1
        .Record(0x02FC, {0, LowWord(0xFF0000), HighWord(0xFF0000), 0})  // blue brush: 2
        .Record(0x02FA, {0, 40, 0, LowWord(0x008000), HighWord(0x008000)})  // green pen: 3
        .Record(0x012D, {0})
        .Record(0x012D, {1})
        .Record(0x041B, {600, 900, 100, 100})  // rectangle: bottom, right, top, left
        .Record(0x012D, {2})
        .Record(0x0418, {700, 1900, 100, 1100})  // ellipse
        .Record(0x012D, {3})
        .Record(0x0325, {3, 100, 900, 500, 1300, 900, 900})  // polyline
        .Record(0x02FB, {-300, 0, 0, 0, 400, 0, 0, 0, 0}, Latin1Text("DejaVu Sans"))
        .Record(0x012D, {4})
        .Record(0x0102, {1})  // transparent text background
        .Record(0x0A32, {1000, 1200, 2, 0}, Latin1Text("Zv"));
    // 2000 units at 960 an inch are 2000 x 96 / 960 = 200 pixels, and 1500 units are 150.
    return wmf.Placeable(0, 0, 2000, 1500, 960);
}

// Packs a point with x in the low half and y in the high half. Going through uint16_t keeps a
// negative x from spilling its sign bits into y. Pack16(100, 900) is 0x03840064.
int32_t Pack16(int16_t x, int16_t y) { return int32_t(uint16_t(x) | uint32_t(uint16_t(y)) << 16); }

// The same drawing: window 2000 x 1500 on a viewport of 200 x 150 pixels.
TMetafileBytes SimpleEmf()
{
    TMetafileBytes face = Utf16Text("DejaVu Sans");
    // The face name is a fixed field of 32 UTF-16 units, so the rest is filled with zeros.
    face.resize(64, 0);
    TMetafileBytes text = Utf16Text("Zv");
    // One 32-bit advance for each character, 170 logical units or 17 pixels.
    for (int i = 0; i < 2; ++i)
        text.insert(text.end(), {170, 0, 0, 0});  // advances
    TEmfBuilder emf;
    // Here a creation record names its own handle, starting from 1, and boxes run left, top,
    // right, bottom. In the text record the string lies at offset 76, after 8 + 17 x 4 bytes, and
    // the advances at 80, after the 4 bytes of "Zv".
    emf.Record(17, {8})  // anisotropic
        .Record(9, {2000, 1500})
        .Record(11, {200, 150})
        .Record(37, {int32_t(0x80000008)})  // the stock null pen
        .Record(39, {1, 0, 0x0000FF, 0})
        .Record(39, {2, 0, 0xFF0000, 0})
        .Record(38, {3, 0, 40, 0, 0x008000})
        .Record(37, {1})
        .Record(43, {100, 100, 900, 600})
        .Record(37, {2})
        .Record(42, {1100, 100, 1900, 700})
        .Record(37, {3})
        .Record(87, {0, 0, 0, 0, 3, Pack16(100, 900), Pack16(500, 1300), Pack16(900, 900)})
        .Record(82, {4, -300, 0, 0, 0, 400, 0, 0}, face)
        .Record(37, {4})
        .Record(18, {1})
        .Record(84, {0, 0, 0, 0, 1, 0, 0, 1200, 1000, 2, 76, 0x100, 0, 0, 0, 0, 80}, text);
    return emf.Bytes(5292, 3969);
}

}  // namespace

TEST(Metafile, SimpleDrawingMatchesItsGeometry)
{
    const std::pair<const char*, TMetafileBytes> cases[] = {{"wmf", SimpleWmf()}, {"emf", SimpleEmf()}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TShownWarnings warnings;
        const auto metafile = Load(bytes);
        EXPECT_TRUE(warnings.Texts.empty());
        // The expected geometry is given in pixels of a 200 x 150 picture, so another size ends
        // the test here.
        ASSERT_EQ(metafile->Width(), 200);
        ASSERT_EQ(metafile->Height(), 150);
        const TDrawn drawn = Draw(*metafile);
        const auto wrong = Mismatches(drawn, SimpleDrawingAt);
        // The message is built only when the check fails, so front() is not reached on an empty
        // list.
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " pixels, the first at " << wrong.front();
        EXPECT_GT(DarkPixelsIn(drawn, int(TextLeft), int(TextTop), int(TextRight), int(TextBottom)), 40);
    }
}

// drawing.svg converted by LibreOffice; its shapes, offset by the 15 pixels
// of blank margin LibreOffice crops, in the colours the SVG gives them.
TEST(Metafile, LibreOfficeDrawingsShowTheirShapes)
{
    struct TSample {
        int X, Y;
        TRGB Colour;
    };
    const TSample samples[] = {{40, 40, Red},    {160, 100, Red},   {290, 80, Blue}, {240, 80, Blue},
                               {70, 220, Green}, {200, 150, White}, {300, 180, White}};
    for (const char* name : {"drawing.wmf", "drawing.emf"}) {
        SCOPED_TRACE(name);
        TShownWarnings warnings;
        const auto metafile = Load(ReadWholeFile(std::string(ZV_TEST_DATA) + "/metafile/" + name));
        EXPECT_TRUE(warnings.Texts.empty());
        EXPECT_NEAR(metafile->Width(), 372, 1);
        EXPECT_NEAR(metafile->Height(), 272, 1);
        const TDrawn drawn = Draw(*metafile);
        // Samples are in the SVG's coordinates; (40, 40) is looked up at (25, 25) in the cropped
        // picture.
        for (const TSample& s : samples)
            EXPECT_EQ(drawn.At(s.X - 15, s.Y - 15), s.Colour) << s.X << "," << s.Y;
        // This box is already in the picture's own coordinates and takes no offset.
        EXPECT_GT(DarkPixelsIn(drawn, 225, 200, 285, 240), 100);
    }
}

// One red rectangle at (10, 10) - (90, 60) of a 200 x 150 picture, reached
// through each way of mapping logical units onto the device.
TEST(Metafile, EveryMappingPutsTheRectangleInPlace)
{
    constexpr int32_t MetricMode = 2;  // tenths of a millimetre, y upwards
    // Selects a red brush and no outline, then draws the box. The box is in logical units, so each
    // case sets up its mapping before calling this.
    const auto rectangle = [](TEmfBuilder& emf, std::initializer_list<int32_t> box) {
        emf.Record(39, {1, 0, 0x0000FF, 0}).Record(37, {1}).Record(37, {int32_t(0x80000008)}).Record(43, box);
    };
    const float half = 0.5f;
    // The transform's fields are floats, but Record takes integers, so the bit pattern is passed
    // on unchanged.
    const auto bits = [](float f) { return std::bit_cast<int32_t>(f); };
    struct TCase {
        const char* Name;
        std::function<void(TEmfBuilder&)> Records;
    };
    const TCase cases[] = {
        {"device pixels", [&](TEmfBuilder& emf) { rectangle(emf, {10, 10, 90, 60}); }},
        {"window and viewport",
         [&](TEmfBuilder& emf) {
             // Subtract the window origin, then scale by 200 / 400: -80 becomes (-80 + 100) / 2 =
             // 10, 80 becomes 90 and 20 becomes 60.
             emf.Record(17, {8}).Record(10, {-100, -100}).Record(9, {400, 300}).Record(11, {200, 150});
             rectangle(emf, {-80, -80, 80, 20});
         }},
        {"isotropic keeps the aspect",
         [&](TEmfBuilder& emf) {
             // The extents alone would scale by 0.5 across and 2 down. An isotropic mapping uses
             // the smaller for both, so 180 becomes 90 and 120 becomes 60.
             emf.Record(17, {7}).Record(9, {400, 300}).Record(11, {200, 600});
             rectangle(emf, {20, 20, 180, 120});
         }},
        {"metric, y upwards",
         [&](TEmfBuilder& emf) {
             emf.Record(17, {MetricMode}).Record(12, {0, 150});  // viewport origin at the bottom
             // At 96 dots per inch 370 tenths of a millimetre are 139.8 pixels, which counted up
             // from 150 gives y = 10.2. Likewise 238 gives 60.1 as y and 90.0 as x.
             rectangle(emf, {26, 370, 238, 238});
         }},
        {"world transform",
         [&](TEmfBuilder& emf) {
             // Halves and then shifts by 5: 10 becomes 10, 170 becomes 90 and 110 becomes 60.
             emf.Record(35, {bits(half), 0, 0, bits(half), bits(5), bits(5)});
             rectangle(emf, {10, 10, 170, 110});
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEmfBuilder emf;
        c.Records(emf);
        const TDrawn drawn = Draw(*Load(emf.Bytes(5292, 3969)));
        const auto wrong = Mismatches(drawn, [](double x, double y) -> std::optional<TRGB> {
            // The margin is wider than in the simple drawing because the metric case lands on
            // fractions of a pixel, such as 9.8 for the left edge.
            const auto inside = InsideBox(x, y, 10, 10, 90, 60, 1.5);
            if (!inside)
                return std::nullopt;
            return *inside ? Red : White;
        });
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " pixels, the first at " << wrong.front();
    }
}

// A 2 x 2 picture (red, white over blue, green) stretched over (20, 20) -
// (100, 100): each quadrant keeps its colour away from the blended middle.
TEST(Metafile, EmbeddedPicturesAreStretchedIntoPlace)
{
    // Bytes run blue, green, red, so 0, 0, 255 is the red pixel.
    const TMetafileBytes dib = PackedDib(2, {{0, 0, 255, 255, 255, 255}, {255, 0, 0, 0, 128, 0}});
    constexpr int32_t Copy = 0x00CC0020;
    TWmfBuilder wmf;
    // The operation code comes first, low word before high, followed by source height and width,
    // source y and x, and the same four for the destination.
    wmf.Record(0x0B41, {LowWord(Copy), HighWord(Copy), 2, 2, 0, 0, 80, 80, 20, 20}, dib);
    TEmfBuilder emf;
    // The enhanced record gives the header and the pixels their own offsets: 80, after 8 + 18 x 4
    // bytes, and 120, after the 40-byte header.
    const TMetafileBytes info(dib.begin(), dib.begin() + 40);
    const TMetafileBytes pixels(dib.begin() + 40, dib.end());
    emf.Record(81, {0, 0, 0, 0, 20, 20, 0, 0, 2, 2, 80, 40, 120, int32_t(pixels.size()), 0, Copy, 80, 80},
               info + pixels);
    const std::pair<const char*, TMetafileBytes> cases[] = {{"wmf", wmf.Placeable(0, 0, 200, 150, 96)},
                                                            {"emf", emf.Bytes(5292, 3969)}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const TDrawn drawn = Draw(*Load(bytes));
        // Stretched 40 times, the source pixels have their centres at 40 and 80. Blending happens
        // between those, so the samples at 30 and 90 keep pure colours.
        EXPECT_EQ(drawn.At(30, 30), Red);
        EXPECT_EQ(drawn.At(90, 30), White);
        EXPECT_EQ(drawn.At(30, 90), Blue);
        EXPECT_EQ(drawn.At(90, 90), Green);
        // Just outside the stretched area on both corners, to catch a picture drawn too large or
        // shifted.
        EXPECT_EQ(drawn.At(10, 10), White);
        EXPECT_EQ(drawn.At(110, 110), White);
    }
}

TEST(Metafile, NaturalSizeIsTheFrameAt96DotsPerInchCappedAt8192)
{
    // The metafile library takes placeable files of some records only.
    TWmfBuilder settings;
    for (int i = 0; i < 5; ++i)
        settings.Record(0x0102, {1});
    TWmfBuilder plain;
    // The extent is height before width, which gives the 300 x 200 expected below.
    plain.Record(0x020B, {0, 0}).Record(0x020C, {200, 300});
    struct TCase {
        const char* Name;
        TMetafileBytes Bytes;
        int Width, Height;
    };
    // Zero units per inch counts as 1440, so 2880 units are 192 pixels. The cap keeps the
    // proportions: 32000 x 16000 units at 100 an inch would be 30720 x 15360 pixels and shrink to
    // 8192 x 4096.
    const TCase cases[] = {
        {"placeable, an inch square", settings.Placeable(0, 0, 1440, 1440, 1440), 96, 96},
        {"placeable without units per inch", settings.Placeable(0, 0, 2880, 1440, 0), 192, 96},
        {"plain, its window in pixels", plain.Plain(), 300, 200},
        {"enhanced, 25.4 by 12.7 mm", TEmfBuilder().Bytes(2540, 1270), 96, 48},
        {"placeable, too wide", settings.Placeable(0, 0, 32000, 16000, 100), 8192, 4096},
        {"enhanced, too tall", TEmfBuilder().Bytes(100000, 400000), 2048, 8192},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto metafile = Load(c.Bytes);
        EXPECT_EQ(metafile->Width(), c.Width) << c.Name;
        EXPECT_EQ(metafile->Height(), c.Height) << c.Name;
    }
}

TEST(Metafile, AnythingElseIsRefused)
{
    const TMetafileBytes cases[] = {
        {},
        {0x89, 'P', 'N', 'G', 13, 10, 26, 10},
        TMetafileBytes(200, 0),
        [] {
            TMetafileBytes bytes = TEmfBuilder().Bytes(2540, 2540);
            // The signature starts at offset 40, so this changes its last letter and leaves the
            // rest of the file as it was.
            bytes[43] = 'X';  // not " EMF"
            return bytes;
        }(),
        TWmfBuilder().Plain(),      // nothing drawn, no window
    };
    for (const TMetafileBytes& bytes : cases) {
        TMemoryStream stream(bytes);
        TMetafile metafile;
        try {
            metafile.LoadFromStream(stream);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << bytes.size() << " bytes loaded";
        } catch (const EInvalidGraphic& error) {
            EXPECT_EQ(error.Message(), "Metafile is not valid");
        }
    }
}

// Unknown records are passed over; a file that breaks off warns and shows
// what came before the break.
TEST(Metafile, UnknownRecordsAreSkippedAndCutFilesWarn)
{
    TEmfBuilder emf;
    // The unknown record stands before both shapes. They appear only if the reader uses its size
    // field to step over it.
    emf.Record(39, {1, 0, 0x0000FF, 0})
        .Record(37, {1})
        .Record(0x7777, {1, 2, 3})
        .Record(43, {10, 10, 90, 60})
        .Record(42, {110, 10, 190, 70});
    const TMetafileBytes whole = emf.Bytes(5292, 3969);
    // The end record takes 20 bytes, so cutting 30 also removes the last 10 of the ellipse's 24.
    const TMetafileBytes cut(whole.begin(), whole.end() - 30);  // into the ellipse's record
    {
        TShownWarnings warnings;
        const TDrawn drawn = Draw(*Load(whole));
        EXPECT_TRUE(warnings.Texts.empty());
        EXPECT_EQ(drawn.At(50, 30), Red);
        // The centre of the ellipse, red because the same brush is still selected.
        EXPECT_EQ(drawn.At(150, 40), Red);
    }
    // Created after the block above has closed, so it starts without anything from the whole file.
    TShownWarnings warnings;
    const TDrawn drawn = Draw(*Load(cut));
    EXPECT_EQ(warnings.Texts,
              std::vector<std::string>{"The metafile is damaged or cut short: what comes after the damage is not drawn."});
    EXPECT_EQ(drawn.At(50, 30), Red);
    // The cut ellipse must be left out altogether, so its centre stays white.
    EXPECT_EQ(drawn.At(150, 40), White);
}

// Text the drawing library would refuse (an unpaired surrogate) must not stop
// the drawing that follows it.
TEST(Metafile, BrokenTextLeavesTheRestOfTheDrawing)
{
    // The unit 0xD800, low byte first, opens a surrogate pair, but the letter A follows instead of
    // the second half.
    const TMetafileBytes loneSurrogate = {0x00, 0xD8, 'A', 0, 0, 0, 0, 0};
    TEmfBuilder emf;
    // The broken text comes first, so the rectangle is missing if drawing stops there.
    emf.Record(84, {0, 0, 0, 0, 1, 0, 0, 20, 100, 2, 76, 0x100, 0, 0, 0, 0, 80}, loneSurrogate)
        .Record(39, {1, 0, 0x0000FF, 0})
        .Record(37, {1})
        .Record(43, {10, 10, 90, 60});
    const TDrawn drawn = Draw(*Load(emf.Bytes(5292, 3969)));
    EXPECT_EQ(drawn.At(50, 30), Red);
}
