// Paint Shop Pro files, built here from the format's published layout: a
// 32-byte signature and the version, then "~BK" blocks (general attributes,
// palette, layer bank with layers and their channels). No Debian tool writes
// the format.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "imaging/format_registry.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "readers/psp_graphic.h"
#include "tests/shown_warnings.h"
#include "tests/test_pictures.h"
#include "tests/readers/reader_test_support.h"
#include "formats/jpeg/jpeg_compression.h"

namespace {

// The whole warning text. The tests compare it as the only entry in the list of shown warnings, so
// one load must warn exactly once, however many channels or rows are missing.
const std::string Damaged =
    "The Paint Shop Pro file is damaged or cut short: the parts of the image it does not hold are left white.";
const std::string Invalid = "Cannot load image. Invalid or unexpected PSP image format.";

// compressBound gives the room zlib may need at worst. compress then overwrites size with the
// length it really used, and the vector is cut to that, so the channel block records the exact
// stored length.
TBytes Deflated(const TBytes& bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    TBytes packed(size);
    compress(packed.data(), &size, bytes.data(), uLong(bytes.size()));
    packed.resize(size);
    return packed;
}

struct TChannel {
    uint16_t Type = 0;
    TBytes Data{};  // as stored
    // Packed channels must set this to their decoded size, since the fallback to the size of Data
    // holds only for channels stored as they are.
    uint32_t Uncompressed = 0;  // 0: the size of Data
};

struct TLayer {
    uint8_t Type = 0;
    std::vector<TChannel> Channels{};
};

// The defaults describe a 3 x 2 file of version 5, 24 bits and no compression; each test overrides
// only what it is about. Designated initializers must name the fields in the order declared here,
// so moving a field breaks the tests that use it.
struct TPSPFile {
    uint16_t Major = 5;
    int32_t Width = 3;
    int32_t Height = 2;
    double Resolution = 72;
    uint8_t Unit = 1;
    uint16_t Compression = 0;
    uint16_t Depth = 24;
    uint8_t Grey = 0;
    std::vector<uint32_t> Palette{};  // 0x00RRGGBB
    bool PaletteAfterLayers = false;
    std::vector<TLayer> Layers{};
    // First byte of the layer bank's block mark; any other character makes the bank unrecognisable
    // while the blocks before it stay whole.
    char SecondMark = '~';

    // Version 3 headers carry the body length twice and take 14 bytes; later ones carry it once
    // and take 10.
    TBytes Block(uint16_t type, const TBytes& body, char mark = '~') const
    {
        TBytes bytes{uint8_t(mark), 'B', 'K', 0};
        AppendLittle16(bytes, type);
        if (Major == 3)
            AppendLittle32(bytes, uint32_t(body.size()));
        AppendLittle32(bytes, uint32_t(body.size()));
        return bytes + body;
    }

    // A body that later versions open with the length of a chunk.
    TBytes Chunk(const TBytes& body) const
    {
        if (Major == 3)
            return body;
        TBytes bytes;
        // The length counts its own four bytes: the 4-byte counts of a layer are announced as 8.
        AppendLittle32(bytes, uint32_t(body.size() + 4));
        return bytes + body;
    }

    TBytes Attributes() const
    {
        TBytes body;
        AppendLittle32(body, uint32_t(Width));
        AppendLittle32(body, uint32_t(Height));
        uint64_t resolution;
        // Copies the bits of the double unchanged; writing the low half first then gives the
        // little-endian order of the other fields.
        std::memcpy(&resolution, &Resolution, 8);
        AppendLittle32(body, uint32_t(resolution));
        AppendLittle32(body, uint32_t(resolution >> 32));
        body.push_back(Unit);
        AppendLittle16(body, Compression);
        AppendLittle16(body, Depth);
        AppendLittle16(body, 1);  // planes
        AppendLittle32(body, 0);  // colours
        body.push_back(Grey);
        // The fields above take 28 bytes; zeros fill the rest of the fixed 42.
        body.resize(42, 0);
        return Block(0, Chunk(body));
    }

    TBytes PaletteBlock() const
    {
        TBytes body;
        AppendLittle32(body, uint32_t(Palette.size()));
        // Entries are stored blue, green, red and a zero byte, so 0xFF0000 becomes 0, 0, 255, 0.
        for (const uint32_t rgb : Palette)
            body.insert(body.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0});
        return Block(2, Chunk(body));
    }

    TBytes ChannelBlock(const TChannel& channel) const
    {
        TBytes body;
        AppendLittle32(body, uint32_t(channel.Data.size()));
        AppendLittle32(body, channel.Uncompressed ? channel.Uncompressed : uint32_t(channel.Data.size()));
        AppendLittle16(body, 1);  // bitmap type
        AppendLittle16(body, channel.Type);
        // The channel's data follows the chunk and is not counted in the chunk's length, but the
        // block's length covers both.
        return Block(5, Chunk(body) + channel.Data);
    }

    TBytes LayerBlock(const TLayer& layer) const
    {
        TBytes information(115, 0);
        information[0] = layer.Type;
        TBytes body;
        if (Major == 3) {
            // Version 3 keeps the layer name in a fixed field of 256 bytes, left empty here; later
            // versions put a 16-bit length before the name and count both within the chunk.
            body.resize(256, 0);
            body = body + information;
        } else {
            TBytes named;
            AppendLittle16(named, 5);
            named = named + TBytes{'l', 'a', 'y', 'e', 'r'} + information;
            body = Chunk(named);
        }
        TBytes counts;
        AppendLittle16(counts, 1);
        AppendLittle16(counts, uint16_t(layer.Channels.size()));
        body = body + Chunk(counts);
        // Channel blocks are nested in the layer block, so its length spans them and a reader can
        // skip the whole layer by it.
        for (const TChannel& channel : layer.Channels)
            body = body + ChannelBlock(channel);
        return Block(4, body);
    }

    TBytes Bytes() const
    {
        TBytes bytes(32, 0);
        // The text with its line feed and 0x1A fills 27 of the 32 bytes; the rest stay zero, which
        // puts the major version at offset 32.
        std::memcpy(bytes.data(), "Paint Shop Pro Image File\n\x1a", 27);
        AppendLittle16(bytes, Major);
        AppendLittle16(bytes, 0);
        bytes = bytes + Attributes();
        TBytes bank;
        for (const TLayer& layer : Layers)
            bank = bank + LayerBlock(layer);
        const TBytes layers = Block(3, bank, SecondMark);
        if (Palette.empty())
            return bytes + layers;
        return PaletteAfterLayers ? bytes + layers + PaletteBlock() : bytes + PaletteBlock() + layers;
    }
};

// A 3 x 2 colour picture's planes: red, green, blue.
const TBytes Red{10, 20, 30, 40, 50, 60}, Green{1, 2, 3, 4, 5, 6}, Blue{200, 201, 202, 203, 204, 205};
const TBytes ColourRGB{10, 1, 200, 20, 2, 201, 30, 3, 202, 40, 4, 203, 50, 5, 204, 60, 6, 205};

TLayer ColourLayer(TBytes (*pack)(const TBytes&))
{
    // Types 1, 2 and 3 are red, green and blue. Each plane decodes to 6 bytes, one per pixel,
    // whatever pack makes of it.
    return {0, {{1, pack(Red), 6}, {2, pack(Green), 6}, {3, pack(Blue), 6}}};
}

TBytes Stored(const TBytes& bytes)
{
    return bytes;
}

// Literal packets of at most 127 bytes.
TBytes RunLength(const TBytes& bytes)
{
    // The count byte equals the number of literals after it: a plane of 6 values becomes 7 bytes,
    // the first of them 6.
    TBytes packed{uint8_t(bytes.size())};
    return packed + bytes;
}

TEST(PSPGraphic, ReadsEachVersionCompressionAndDepth)
{
    TPSPFile deflated{.Compression = 2, .Layers = {ColourLayer(Deflated)}};
    TPSPFile runLength{.Major = 4, .Compression = 1, .Layers = {ColourLayer(RunLength)}};
    TPSPFile version3{.Major = 3, .Layers = {ColourLayer(Stored)}};
    // Indexed, palette after the layers; four-bit rows hold width / 2 + 1 bytes.
    TPSPFile indexed{.Width = 2, .Depth = 4, .Palette = {0xFF0000, 0x00FF00, 0x0000FF}, .PaletteAfterLayers = true,
                     .Layers = {{0, {{0, {0x12, 0, 0x20, 0}}}}}};
    // Nine pixels need a second byte: 10110000 gives the first eight from the highest bit down,
    // and the top bit of 0x80 the ninth. A set bit is white.
    TPSPFile gray{.Width = 9, .Height = 1, .Depth = 1, .Grey = 1, .Layers = {{0, {{0, {0b10110000, 0x80}}}}}};
    // The first layer is not a raster layer; a channel of type 4 is passed over.
    TPSPFile skipping{.Layers = {{2, {{1, {9, 9, 9, 9, 9, 9}}}},
                                 {0, {{1, Red}, {4, {7, 7}}, {2, Green}, {3, Blue}}}}};
    const struct {
        const char* Name;
        TPSPFile File;
        TBytes RGB;
    } cases[] = {
        {"version 5, deflate", deflated, ColourRGB},
        {"version 4, run length", runLength, ColourRGB},
        {"version 3, stored", version3, ColourRGB},
        {"4-bit indexed", indexed, {0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0}},
        {"1-bit gray", gray,
         {255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255}},
        {"other layers and channels skipped", skipping, ColourRGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownWarnings warnings;
        EXPECT_EQ(PixelsAsRGB(*LoadWith<TPSPGraphic>(c.File.Bytes())), c.RGB);
        EXPECT_TRUE(warnings.Texts.empty());
    }
}

TEST(PSPGraphic, JPEGChannelsGiveTheirComponents)
{
    TBitmap picture;
    picture.SetSize(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* pixel = picture.ScanLine(y) + 3 * x;
            pixel[0] = 30, pixel[1] = 90, pixel[2] = 220;  // blue, green, red
        }
    // Every channel holds this same colour JPEG, and the reader must take from it the component
    // that matches the channel's type. The picture is one flat colour, so lossy coding shifts the
    // values by no more than the tolerance of 2.
    const TBytes jpeg = CompressJPEG(picture, 95);
    TPSPFile file{.Width = 16, .Height = 8, .Compression = 3,
                  .Layers = {{0, {{1, jpeg, 128}, {2, jpeg, 128}, {3, jpeg, 128}}}}};
    const TBytes pixels = PixelsAsRGB(*LoadWith<TPSPGraphic>(file.Bytes()));
    ASSERT_EQ(pixels.size(), 16u * 8 * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        EXPECT_NEAR(pixels[i], 220, 2);
        EXPECT_NEAR(pixels[i + 1], 90, 2);
        EXPECT_NEAR(pixels[i + 2], 30, 2);
    }
}

TEST(PSPGraphic, AlphaComesOutWhiteWhereTransparent)
{
    TLayer layer = ColourLayer(Stored);
    // Type 0 beside colour channels is the alpha: 255 keeps the first pixel, 0 turns the second
    // white.
    layer.Channels.push_back({0, {255, 0, 255, 0, 255, 0}});
    const TBytes pixels = PixelsAsRGB(*LoadWith<TPSPGraphic>(TPSPFile{.Layers = {layer}}.Bytes()));
    EXPECT_EQ(TBytes(pixels.begin(), pixels.begin() + 6), (TBytes{10, 1, 200, 255, 255, 255}));
}

TEST(PSPGraphic, MissingDataIsWhiteWithAWarning)
{
    TLayer cut = ColourLayer(Stored);
    // The announced size stays 6. Although red and green are complete and blue still has 203 for
    // the second row's first pixel, that whole row is expected white.
    cut.Channels[2].Data.resize(4);  // blue ends in the second row
    TPSPFile endsEarly{.Layers = {ColourLayer(Stored)}, .SecondMark = 'x'};
    const struct {
        const char* Name;
        TPSPFile File;
        TBytes RGB;
    } cases[] = {
        {"channel cut short", {.Layers = {cut}},
         TBytes{10, 1, 200, 20, 2, 201, 30, 3, 202} + TBytes(9, 255)},
        {"no layer bank after a bad block mark", endsEarly, TBytes(18, 255)},
        {"empty run-length channels", {.Compression = 1, .Layers = {{0, {{1, {}}, {2, {}}, {3, {}}}}}}, TBytes(18, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShownWarnings warnings;
        EXPECT_EQ(PixelsAsRGB(*LoadWith<TPSPGraphic>(c.File.Bytes())), c.RGB);
        EXPECT_EQ(warnings.Texts, std::vector<std::string>{Damaged});
    }
}

TEST(PSPGraphic, HeaderAndRefusals)
{
    // 118.11 pixels per centimetre (unit 2) times 2.54 is about 300 per inch.
    TMemoryStream file(TPSPFile{.Resolution = 118.11, .Unit = 2}.Bytes());
    EXPECT_TRUE(TPSPGraphic::ProbeStream(file));
    // ReadHeader below starts from the stream's current position, so the probe must leave it at
    // the start.
    EXPECT_EQ(file.Position(), 0);
    TPSPGraphic graphic;
    ASSERT_TRUE(graphic.ReadHeader(file, 0));
    EXPECT_NEAR(graphic.Props.XDensity, 300, 0.1);
    EXPECT_NEAR(graphic.Props.YDensity, 300, 0.1);
    EXPECT_EQ(graphic.Props.ColorModel, clrRGB);

    TBytes version2 = TPSPFile{}.Bytes();
    version2[32] = 2;
    TMemoryStream old(version2);
    EXPECT_FALSE(TPSPGraphic::ProbeStream(old));
    EXPECT_EQ(LoadFailureWith<TPSPGraphic>(version2), Invalid);

    TLayer oversized = ColourLayer(Stored);
    oversized.Channels[0].Uncompressed = 5;  // stored data larger than the channel
    EXPECT_EQ(LoadFailureWith<TPSPGraphic>(TPSPFile{.Layers = {oversized}}.Bytes()), Invalid);
    // An 8-bit index reaches 256 entries, so 257 are refused.
    EXPECT_EQ(LoadFailureWith<TPSPGraphic>(TPSPFile{.Depth = 8, .Palette = std::vector<uint32_t>(257, 0)}.Bytes()), Invalid);
    EXPECT_EQ(LoadFailureWith<TPSPGraphic>(TPSPFile{.Depth = 16}.Bytes()), "Invalid color format in PSP file.");
    // The header claims 400 million pixels in a file of 102 bytes, so the size must be refused.
    EXPECT_EQ(LoadFailureWith<TPSPGraphic>(TPSPFile{.Width = 20000, .Height = 20000}.Bytes()),
              "Cannot load image. Its size of 20000 x 20000 pixels does not fit the PSP file.");
}

}  // namespace
