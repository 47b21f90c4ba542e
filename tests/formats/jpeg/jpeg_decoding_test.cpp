// JPEG files that ImageMagick made from quadrants.ppm: four 16 x 16 squares
// of red (220, 30, 40), green (40, 200, 60), blue (30, 50, 210) and yellow
// (230, 220, 50). In tests/data/jpeg:
//   convert quadrants.ppm -quality 95 -sampling-factor 2x2 rgb.jpg
//   convert quadrants.ppm -quality 95 -interlace JPEG progressive.jpg
//   convert quadrants.ppm -colorspace Gray -quality 95 gray.jpg
//   convert quadrants.ppm -colorspace CMYK -quality 95 ycck.jpg
// ImageMagick stores its CMYK output as YCCK.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/streams.h"
#include "tests/shown_warnings.h"
#include "tests/test_files.h"
#include "tests/formats/writer_test_support.h"
#include "codecs/jpeg_errors.h"
#include "imaging/exif_orientation.h"
#include "formats/jpeg/jpeg_decompression.h"
#include "formats/jpeg/jpeg_image.h"
#include "imaging/row_sink.h"

namespace {

using TBytes = std::vector<uint8_t>;
using TColour = std::array<int, 3>;

const std::string DataFolder = std::string(ZV_TEST_DATA) + "/jpeg/";

TBytes Fixture(const std::string& name)
{
    return ReadWholeFile(DataFolder + name);
}

struct TDecodedPicture {
    int Width = 0;
    int Height = 0;
    TBytes RGB;  // red, green, blue from the top
};

TDecodedPicture DecodePicture(const TBytes& file)
{
    TMemoryStream stream(file);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(stream);
    TBitmap bitmap;
    bitmap.Assign(jpeg);
    return {bitmap.Width(), bitmap.Height(), BitmapAsRGB(bitmap)};
}

TBytes Decode(const TBytes& file)
{
    return DecodePicture(file).RGB;
}

// The centres of the four squares, away from the blur at their edges.
std::array<TColour, 4> SquareCentres(const TBytes& rgb)
{
    std::array<TColour, 4> centres{};
    const int points[4][2] = {{8, 8}, {24, 8}, {8, 24}, {24, 24}};
    for (int i = 0; i < 4; ++i) {
        const size_t at = (static_cast<size_t>(points[i][1]) * 32 + points[i][0]) * 3;
        centres[i] = {rgb.at(at), rgb.at(at + 1), rgb.at(at + 2)};
    }
    return centres;
}

constexpr std::array<TColour, 4> Quadrants = {{{220, 30, 40}, {40, 200, 60}, {30, 50, 210}, {230, 220, 50}}};

void ExpectNear(const std::array<TColour, 4>& actual, const std::array<TColour, 4>& expected, int tolerance,
                const std::string& name)
{
    for (int square = 0; square < 4; ++square)
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(actual[square][channel], expected[square][channel], tolerance)
                << name << ", square " << square << ", channel " << channel;
}

// ImageMagick's ink for a colour: as much black as possible, then the rest.
std::array<int, 4> InkOf(const TColour& colour)
{
    const int black = 255 - std::max({colour[0], colour[1], colour[2]});
    std::array<int, 4> ink{0, 0, 0, black};
    for (int channel = 0; channel < 3; ++channel)
        ink[channel] = (255 - colour[channel] - black) * 255 / (255 - black);
    return ink;
}

// A 32 x 32 CMYK file of the four squares, straight from libjpeg. With the
// Adobe segment the values are stored inverted, as Adobe's programs do.
TBytes QuadrantsAsCMYK(bool adobeSegment)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = info.image_height = 32;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    info.write_Adobe_marker = adobeSegment;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(32 * 4);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const std::array<int, 4> ink = InkOf(Quadrants[(x >= 16 ? 1 : 0) + (y >= 16 ? 2 : 0)]);
            for (int channel = 0; channel < 4; ++channel)
                row[x * 4 + channel] = static_cast<JSAMPLE>(adobeSegment ? 255 - ink[channel] : ink[channel]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    TBytes file(buffer, buffer + size);
    std::free(buffer);
    return file;
}

TEST(JPEGDecoding, EveryColourModelBecomesRedGreenBlue)
{
    const struct {
        const char* Name;
        std::array<TColour, 4> Expected;
    } cases[] = {
        {"rgb.jpg", Quadrants},
        {"progressive.jpg", Quadrants},
        {"ycck.jpg", Quadrants},
        {"gray.jpg", {{{71, 71, 71}, {156, 156, 156}, {57, 57, 57}, {210, 210, 210}}}},
    };
    for (const auto& c : cases) {
        const TBytes rgb = Decode(Fixture(c.Name));
        ASSERT_EQ(rgb.size(), 32u * 32 * 3) << c.Name;
        ExpectNear(SquareCentres(rgb), c.Expected, 3, c.Name);
    }
}

TEST(JPEGDecoding, CMYKIsInvertedOnlyWithAnAdobeSegment)
{
    for (bool adobeSegment : {true, false})
        ExpectNear(SquareCentres(Decode(QuadrantsAsCMYK(adobeSegment))), Quadrants, 4,
                   adobeSegment ? "CMYK with Adobe segment" : "CMYK without Adobe segment");
}

TEST(JPEGDecoding, PixelsEqualThoseOfDjpeg)
{
    if (!ToolAvailable("djpeg"))
        GTEST_SKIP() << "djpeg is not installed";
    for (const char* name : {"rgb.jpg", "progressive.jpg", "gray.jpg"}) {
        const TToolResult reference = RunTool("djpeg -pnm " + Quoted(DataFolder + name));
        ASSERT_EQ(reference.Status, 0) << name;
        EXPECT_EQ(Decode(Fixture(name)), PortableMapAsRGB(ParsePortableMap(reference.Output))) << name;
    }
}

TEST(JPEGDecoding, SavingALoadedFileWritesItsBytesUnchanged)
{
    const TBytes file = Fixture("progressive.jpg");
    TMemoryStream stream(file);
    TJPEGImage loaded;
    loaded.LoadFromStream(stream);
    TJPEGImage copy;
    copy.Assign(loaded);
    EXPECT_EQ(SaveToBytes(copy), file);
    EXPECT_EQ(copy.Width(), 32);
}

// The codec's own sentence: neither our numbered fallback nor the codec's
// text for a message code it does not know.
bool IsLibraryMessage(const std::string& message)
{
    return !message.empty() && !message.starts_with("JPEG error #") && !message.starts_with("Bogus message code");
}

// The message a file is refused with; a failure when it decodes.
std::string RefusalOf(const TBytes& file, const std::string& what)
{
    try {
        Decode(file);
    } catch (const EJPEG& error) {
        return error.Message();
    }
    ADD_FAILURE() << what << " decoded";
    return {};
}

// A file cut before its image data is refused in the codec's words; one cut
// within it decodes as far as its data goes and warns; one that lacks only
// its end marker is the whole picture.
TEST(JPEGDecoding, EveryTruncationIsRefusedInTheCodecsWordsOrDecodedWithAWarning)
{
    for (const char* name : {"rgb.jpg", "progressive.jpg", "gray.jpg", "ycck.jpg"}) {
        const TBytes file = Fixture(name);
        const TBytes whole = Decode(file);
        int refused = 0;
        int warned = 0;
        for (size_t length = 0; length < file.size(); ++length) {
            const std::string what = std::string(name) + " cut at " + std::to_string(length);
            TShownWarnings warnings;
            try {
                const TDecodedPicture picture = DecodePicture(TBytes(file.begin(), file.begin() + length));
                EXPECT_EQ(picture.Width, 32) << what;
                if (warnings.Texts.empty()) {
                    EXPECT_EQ(picture.RGB, whole) << what;
                    EXPECT_GE(length, file.size() - 2) << what;
                } else {
                    EXPECT_TRUE(warnings.Texts[0].starts_with("The JPEG file is cut short or damaged (")) << what;
                    ++warned;
                }
            } catch (const EJPEG& error) {
                EXPECT_TRUE(IsLibraryMessage(error.Message())) << what << ": " << error.Message();
                ++refused;
            }
        }
        EXPECT_GT(refused, 0) << name;
        EXPECT_GT(warned, 0) << name;
    }
}

// Cut 12 bytes before its end, within its image data: djpeg (libjpeg's own tool) shows the rows
// before the band where the data ran out as in the whole file; they stay, the
// rest is white, and the warning says what the codec said.
TEST(JPEGDecoding, ACutFileKeepsItsDecodedRowsAndIsWhiteBeyond)
{
    if (!ToolAvailable("djpeg"))
        GTEST_SKIP() << "djpeg is not installed";
    const TToolResult reference = RunTool("djpeg -pnm " + Quoted(DataFolder + "rgb.jpg"));
    ASSERT_EQ(reference.Status, 0);
    const TBytes whole = PortableMapAsRGB(ParsePortableMap(reference.Output));
    const TBytes file = Fixture("rgb.jpg");
    TShownWarnings warnings;
    const TBytes cut = Decode(TBytes(file.begin(), file.end() - 12));
    ASSERT_EQ(warnings.Texts.size(), 1u);
    EXPECT_EQ(warnings.Texts[0], "The JPEG file is cut short or damaged (Premature end of JPEG file): the rows it does "
                                 "not hold are left white.");
    ASSERT_EQ(cut.size(), whole.size());
    const size_t rowBytes = 32 * 3;
    const auto firstWhiteRow = [&] {
        for (size_t y = 0; y < 32; ++y)
            if (std::all_of(cut.begin() + y * rowBytes, cut.begin() + (y + 1) * rowBytes,
                            [](uint8_t v) { return v == 255; }))
                return y;
        return size_t{32};
    }();
    EXPECT_EQ(firstWhiteRow % 16, 0u);  // whole bands of 16 rows (2 x 2 sampling)
    EXPECT_LT(firstWhiteRow, 32u);
    EXPECT_TRUE(std::equal(cut.begin(), cut.begin() + firstWhiteRow * rowBytes, whole.begin()));
    EXPECT_TRUE(std::all_of(cut.begin() + firstWhiteRow * rowBytes, cut.end(), [](uint8_t v) { return v == 255; }));
}

TEST(JPEGDecoding, DamagedBytesGiveTheWholePictureAWarningOrTheCodecsMessage)
{
    // Each byte inverted in turn gives the whole picture, a picture with a
    // warning, or the codec's message. Whole pictures and refusals must both
    // occur: a decoder that refuses every file, or never refuses one, is not
    // telling damage from data.
    for (const char* name : {"rgb.jpg", "progressive.jpg"}) {
        const TBytes file = Fixture(name);
        int decoded = 0;
        int refused = 0;
        for (size_t at = 2; at < file.size(); ++at) {
            TBytes damaged = file;
            damaged[at] ^= 0xFF;
            const std::string what = std::string(name) + " damaged at " + std::to_string(at);
            try {
                TShownWarnings warnings;
                const TDecodedPicture picture = DecodePicture(damaged);
                if (!warnings.Texts.empty())
                    continue;
                EXPECT_EQ(picture.Width, 32) << what;
                EXPECT_EQ(picture.Height, 32) << what;
                ++decoded;
            } catch (const EJPEG& error) {
                EXPECT_TRUE(IsLibraryMessage(error.Message())) << what << ": " << error.Message();
                ++refused;
            }
        }
        EXPECT_GT(decoded, 0) << name;
        EXPECT_GT(refused, 0) << name;
    }
}

TEST(JPEGDecoding, ForeignContentEndsInTheCodecsMessage)
{
    const struct {
        const char* What;
        TBytes File;
        const char* Message;
    } cases[] = {
        {"an empty file", {}, "Empty input file"},
        {"a GIF header", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "Not a JPEG file: starts with 0x47 0x49"},
        {"an image without frame", {0xFF, 0xD8, 0xFF, 0xD9}, "JPEG datastream contains no image"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RefusalOf(c.File, c.What), c.Message) << c.What;
}

TEST(JPEGDecoding, HugeDimensionsAreRefusedBeforeAllocating)
{
    TBytes file = Fixture("rgb.jpg");
    const uint8_t frameMarker[] = {0xFF, 0xC0};
    const auto frame = std::search(file.begin(), file.end(), std::begin(frameMarker), std::end(frameMarker));
    ASSERT_NE(frame, file.end());
    const size_t at = static_cast<size_t>(frame - file.begin());
    // Height and width 65500 each: about 12 GB of pixels.
    file[at + 5] = file[at + 7] = 0xFF;
    file[at + 6] = file[at + 8] = 0xDC;
    try {
        Decode(file);
        FAIL() << "decoded 65500 x 65500 pixels";
    } catch (const EOutOfMemory& error) {
        EXPECT_EQ(error.Message(), "Not enough memory for a picture of 65500 x 65500 pixels");
    }
}

// orientation-1.jpg .. orientation-8.jpg: quadrants.ppm cut down to 8 x 6
// (convert quadrants.ppm -sample 8x6! base.ppm), saved by Pillow at quality
// 100 without chroma subsampling, with an EXIF block holding a Make tag and
// Orientation N, little-endian for odd N and big-endian for even N:
//   exif = Image.Exif(); exif.endian = "<" or ">"
//   exif[0x010F] = "Zavoruvor"; exif[0x0112] = N
//   base.save(name, quality=100, subsampling=0, exif=exif.tobytes())
// identify -format '%[orientation]' names each as intended, and the .rgb
// files beside them hold what ImageMagick shows:
//   convert orientation-N.jpg -auto-orient orientation-N.rgb
TEST(JPEGDecoding, EveryEXIFOrientationTurnsThePictureUpright)
{
    const struct {
        int Orientation;
        int Width;
        int Height;
    } cases[] = {{1, 8, 6}, {2, 8, 6}, {3, 8, 6}, {4, 8, 6}, {5, 6, 8}, {6, 6, 8}, {7, 6, 8}, {8, 6, 8}};
    for (const auto& c : cases) {
        const std::string name = "orientation-" + std::to_string(c.Orientation);
        const TDecodedPicture picture = DecodePicture(Fixture(name + ".jpg"));
        EXPECT_EQ(picture.Width, c.Width) << name;
        EXPECT_EQ(picture.Height, c.Height) << name;
        const TBytes expected = Fixture(name + ".rgb");
        ASSERT_EQ(picture.RGB.size(), expected.size()) << name;
        EXPECT_LE(MaxDifference(picture.RGB, expected), 3) << name;
    }
}

TEST(JPEGDecoding, ScalingLeavesAtLeastOneAndAHalfTimesTheReducedSize)
{
    const struct {
        TImageSize Full, Reduced;
        int Denominator;
    } cases[] = {
        {{4000, 3000}, {4000, 3000}, 1}, {{4000, 3000}, {1500, 1125}, 1}, {{4000, 3000}, {1000, 750}, 2},
        {{4000, 3000}, {640, 480}, 4},   {{4000, 3000}, {400, 300}, 4},   {{4000, 3000}, {333, 250}, 8},
        {{40000, 30000}, {100, 75}, 8},  {{1000, 3000}, {400, 1200}, 1},  {{1000, 3000}, {100, 1200}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JPEGScaleDenominator(c.Full, c.Reduced), c.Denominator)
            << c.Full.Width << "x" << c.Full.Height << " to " << c.Reduced.Width << "x" << c.Reduced.Height;
}

// orientation-6.jpg is stored 8 x 6 and shown 6 x 8.
TEST(JPEGDecoding, APictureToBeReducedMuchIsDecodedScaledAndUpright)
{
    const TBytes bytes = Fixture("orientation-6.jpg");
    TImageSize asked;
    TBitmap scaled;
    DecompressJPEG(bytes.data(), bytes.size(), scaled, [&asked](TImageSize upright) {
        asked = upright;
        return TImageSize{2, 2};
    });
    EXPECT_EQ(asked, (TImageSize{6, 8}));
    EXPECT_EQ((TImageSize{scaled.Width(), scaled.Height()}), (TImageSize{3, 4}));

    TBitmap kept;
    DecompressJPEG(bytes.data(), bytes.size(), kept, [](TImageSize upright) { return upright; });
    EXPECT_EQ(BitmapAsRGB(kept), DecodePicture(bytes).RGB);
}

// An APP1 payload written field by field: the EXIF signature, then a TIFF
// structure in the byte order chosen.
class TExifBlock {
public:
    explicit TExifBlock(bool bigEndian) : FBigEndian(bigEndian), FBytes{'E', 'x', 'i', 'f', 0, 0} {}

    TExifBlock& Bytes(std::initializer_list<uint8_t> bytes)
    {
        FBytes.insert(FBytes.end(), bytes);
        return *this;
    }
    TExifBlock& Short(uint16_t value)
    {
        const uint8_t high = static_cast<uint8_t>(value >> 8);
        const uint8_t low = static_cast<uint8_t>(value);
        return FBigEndian ? Bytes({high, low}) : Bytes({low, high});
    }
    TExifBlock& Long(uint32_t value)
    {
        const uint16_t high = static_cast<uint16_t>(value >> 16);
        const uint16_t low = static_cast<uint16_t>(value);
        return FBigEndian ? Short(high).Short(low) : Short(low).Short(high);
    }
    // Byte order, 42 and where IFD0 starts, counted from the byte order.
    TExifBlock& Header(uint32_t firstDirectory)
    {
        const uint8_t mark = FBigEndian ? 'M' : 'I';
        return Bytes({mark, mark}).Short(42).Long(firstDirectory);
    }
    // A directory entry whose value fits in its first two bytes.
    TExifBlock& Entry(uint16_t tag, uint16_t type, uint32_t count, uint16_t value)
    {
        return Short(tag).Short(type).Long(count).Short(value).Short(0);
    }
    // The Orientation entry, by default the single SHORT it should be.
    TExifBlock& Orientation(uint16_t value, uint16_t type = 3, uint32_t count = 1)
    {
        return Entry(0x0112, type, count, value);
    }
    const TBytes& Done() const { return FBytes; }

private:
    bool FBigEndian;
    TBytes FBytes;
};

// IFD0 right after the header with the Orientation entry alone.
TBytes OrientationBlock(bool bigEndian, uint16_t value)
{
    return TExifBlock(bigEndian).Header(8).Short(1).Orientation(value).Long(0).Done();
}

// The orientation's EXIF number, 0 when the block gives none. The block is
// copied into a buffer of its exact size so that any read past it is caught.
int OrientationNumber(const TBytes& block)
{
    const auto exact = std::make_unique<uint8_t[]>(block.size());
    std::copy(block.begin(), block.end(), exact.get());
    const std::optional<TOrientation> orientation = ExifOrientation(exact.get(), block.size());
    return orientation ? static_cast<int>(*orientation) : 0;
}

// The file with the block as an APP1 segment right after its start marker.
TBytes WithExifSegment(const TBytes& file, const TBytes& block)
{
    const size_t length = block.size() + 2;
    TBytes result(file.begin(), file.begin() + 2);
    result.insert(result.end(), {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    result.insert(result.end(), block.begin(), block.end());
    result.insert(result.end(), file.begin() + 2, file.end());
    return result;
}

TEST(JPEGDecoding, EXIFOrientationValuesAreRead)
{
    const struct {
        const char* What;
        TBytes Block;
        int Orientation;
    } cases[] = {
        {"little-endian", OrientationBlock(false, 6), 6},
        {"big-endian", OrientationBlock(true, 6), 6},
        {"after another tag",
         TExifBlock(true).Header(8).Short(2).Entry(0x010F, 2, 2, 0x5A00).Orientation(8).Long(0).Done(), 8},
        {"away from the header", TExifBlock(false).Header(10).Bytes({0, 0}).Short(1).Orientation(3).Long(0).Done(), 3},
        {"0, outside 1..8", OrientationBlock(false, 0), 1},
        {"9, outside 1..8", OrientationBlock(true, 9), 1},
        {"65535, outside 1..8", OrientationBlock(false, 0xFFFF), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrientationNumber(c.Block), c.Orientation) << c.What;
}

TEST(JPEGDecoding, MalformedEXIFBlocksAreIgnored)
{
    const auto little = [] { return TExifBlock(false); };
    const struct {
        const char* What;
        TBytes Block;
    } cases[] = {
        {"IFD0 far past the end", little().Header(0xFFFFFFF0).Short(1).Orientation(6).Long(0).Done()},
        {"IFD0 on the last byte", little().Header(25).Short(1).Orientation(6).Long(0).Done()},
        {"IFD0 on the header, read as 0x4949 entries", little().Header(0).Short(1).Orientation(6).Long(0).Done()},
        {"more entries than bytes", little().Header(8).Short(0xFFFF).Orientation(6).Long(0).Done()},
        {"an entry cut short", little().Header(8).Short(1).Short(0x0112).Short(3).Long(1).Done()},
        {"orientation only in IFD1, whose next IFD loops back",
         little().Header(8).Short(0).Long(14).Short(1).Orientation(6).Long(8).Done()},
        {"IFD0 followed by itself, without orientation", little().Header(8).Short(0).Long(8).Done()},
        {"orientation as a LONG", little().Header(8).Short(1).Orientation(6, 4).Long(0).Done()},
        {"two orientation values", little().Header(8).Short(1).Orientation(6, 3, 2).Long(0).Done()},
        {"a huge value count", little().Header(8).Short(1).Orientation(6, 3, 0xFFFFFFFF).Long(0).Done()},
        {"mixed byte order marks", TExifBlock(false).Bytes({'I', 'M'}).Short(42).Long(8).Done()},
        {"43 instead of 42", TExifBlock(false).Bytes({'I', 'I'}).Short(43).Long(8).Done()},
        {"a header cut short", TExifBlock(true).Bytes({'M', 'M', 0}).Done()},
        {"the signature cut short", {'E', 'x', 'i', 'f', 0}},
        {"an XMP segment", {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 0, 'I', 'I', 42, 0}},
    };
    const TBytes file = Fixture("rgb.jpg");
    const TBytes upright = Decode(file);
    for (const auto& c : cases) {
        EXPECT_EQ(OrientationNumber(c.Block), 0) << c.What;
        EXPECT_EQ(Decode(WithExifSegment(file, c.Block)), upright) << c.What;
    }

    // Every cut of a good block: the orientation once its entry is whole.
    const TBytes block = OrientationBlock(true, 6);
    const size_t entryEnd = block.size() - 4;  // the next IFD's offset is never read
    for (size_t length = 0; length <= block.size(); ++length)
        EXPECT_EQ(OrientationNumber(TBytes(block.begin(), block.begin() + length)), length >= entryEnd ? 6 : 0)
            << "cut at " << length;
}

TEST(JPEGDecoding, PictureContainerLoadsJPEGFilesByExtension)
{
    TTemporaryFolder folder;
    const std::string path = folder.File("photo.JPG");
    WriteWholeFile(path, Fixture("rgb.jpg"));
    TPicture picture;
    picture.LoadFromFile(path);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_STREQ(picture.Graphic()->ClassName(), "TJPEGImage");
    EXPECT_EQ(picture.Width(), 32);
    EXPECT_EQ(picture.Height(), 32);
}

}  // namespace

namespace {

// Reads its bytes, then fails as a disk that gives an input/output error does.
class TFailingStream final : public TStream {
public:
    TFailingStream(TBytes bytes, size_t good) : FBytes(std::move(bytes)), FGood(good) {}
    size_t Read(void* buffer, size_t count) override
    {
        if (FPosition >= FGood)
            throw EReadError("Stream read error");
        const size_t got = std::min(count, FGood - FPosition);
        std::copy_n(FBytes.begin() + static_cast<ptrdiff_t>(FPosition), got, static_cast<uint8_t*>(buffer));
        FPosition += got;
        return got;
    }
    size_t Write(const void*, size_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? int64_t(FPosition) : int64_t(FBytes.size());
        FPosition = static_cast<size_t>(base + offset);
        return static_cast<int64_t>(FPosition);
    }

private:
    TBytes FBytes;
    size_t FGood;
    size_t FPosition = 0;
};

class TCountingSink final : public TRowSink {
public:
    void StartRows(TImageSize) override {}
    void TakeRow(const uint8_t*) override {}
};

// A JPEG decoded row by row is read from its stream in pieces: a stream that
// fails halfway must end the load with an exception, not unwind through the
// codec.
TEST(JPEGRows, AStreamThatFailsToReadEndsTheLoadWithAnError)
{
    const TBytes file = ReadWholeFile(DataFolder + "rgb.jpg");
    for (const size_t good : {size_t{0}, size_t{20}, file.size() / 2}) {
        TFailingStream stream(file, good);
        TCountingSink sink;
        EXPECT_THROW(DecompressJPEGRows(stream, sink), Exception) << good;
    }
}

}  // namespace
