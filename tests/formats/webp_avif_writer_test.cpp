// The WebP and AVIF writers, read back by Debian's own decoders: dwebp (the
// webp package) and heif-convert (libheif-examples), whose PNG ImageMagick
// then reads. The expected pixels are those the test put into the bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formats/avif/avif_writer.h"
#include "formats/webp/webp_writer.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "tests/formats/writer_test_support.h"
#include "tests/test_files.h"

namespace {

// What a decoder gave back: red, green, blue, alpha bytes row by row from the
// top, and whether the file has an alpha channel at all.
struct TDecoded {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> RGBA;
    bool FileHasAlpha = false;
};

using TWriter = std::function<void(const TBitmap&, TStream&)>;
using TDecoder = TDecoded (*)(const std::string& path);

// dwebp -pam writes "P7", header lines up to ENDHDR, then RGBA samples.
TDecoded ParsePAM(const std::vector<uint8_t>& file)
{
    const std::string text(file.begin(), file.end());
    const size_t end = text.find("ENDHDR\n");
    if (text.rfind("P7\n", 0) != 0 || end == std::string::npos)
        return {};
    std::istringstream header(text.substr(3, end - 3));
    TDecoded decoded;
    std::string key, value;
    while (header >> key >> value) {
        if (key == "WIDTH")
            decoded.Width = std::stoi(value);
        else if (key == "HEIGHT")
            decoded.Height = std::stoi(value);
    }
    decoded.RGBA.assign(file.begin() + static_cast<ptrdiff_t>(end + 7), file.end());
    return decoded;
}

TDecoded DecodeWebP(const std::string& path)
{
    TDecoded decoded = ParsePAM(RunTool("dwebp -quiet -pam " + Quoted(path) + " -o -").Output);
    // webpinfo prints "Alpha: 1" for a file with alpha, in its VP8X or VP8L header.
    const std::vector<uint8_t> info = RunTool("webpinfo " + Quoted(path)).Output;
    decoded.FileHasAlpha = std::string(info.begin(), info.end()).find("Alpha: 1") != std::string::npos;
    return decoded;
}

TDecoded DecodeAvif(const std::string& path)
{
    const std::string png = path + ".png";
    if (RunTool("heif-convert " + Quoted(path) + " " + Quoted(png)).Status != 0)
        return {};
    TDecoded decoded;
    const std::vector<uint8_t> size = RunTool("identify -format '%w %h %A' " + Quoted(png)).Output;
    std::istringstream words(std::string(size.begin(), size.end()));
    std::string alpha;
    words >> decoded.Width >> decoded.Height >> alpha;
    decoded.FileHasAlpha = alpha == "True";
    decoded.RGBA = RunTool("convert " + Quoted(png) + " -depth 8 rgba:-").Output;
    return decoded;
}

// Peak signal-to-noise ratio of the chosen samples (every 4 bytes, Channels
// of them from First) over the pixels that Counts; infinite when equal.
double PSNR(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual, int first, int channels,
            const std::function<bool(size_t pixel)>& counts)
{
    double squares = 0;
    size_t samples = 0;
    for (size_t pixel = 0; pixel * 4 < expected.size(); ++pixel) {
        if (!counts(pixel))
            continue;
        for (int c = first; c < first + channels; ++c) {
            const double difference = static_cast<double>(expected[pixel * 4 + c]) - actual[pixel * 4 + c];
            squares += difference * difference;
            ++samples;
        }
    }
    if (squares == 0)
        return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(samples) / squares);
}

std::vector<uint8_t> BitmapAsRGBA(const TBitmap& bitmap)
{
    std::vector<uint8_t> rgba;
    std::vector<TBGRA> row(static_cast<size_t>(bitmap.Width()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        bitmap.ReadRowBGRA(y, row.data());
        for (const TBGRA& p : row)
            rgba.insert(rgba.end(), {p.R, p.G, p.B, p.A});
    }
    return rgba;
}

// A 32-bit copy of the picture whose fourth byte is Alpha(x, y).
std::unique_ptr<TBitmap> WithFourthByte(std::unique_ptr<TBitmap> bitmap, TAlphaFormat format,
                                        const std::function<uint8_t(int x, int y)>& alpha)
{
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetAlphaFormat(format);
    for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x)
            bitmap->ScanLine(y)[x * 4 + 3] = alpha(x, y);
    return bitmap;
}

// Fully transparent and opaque columns at the sides, every level between.
std::unique_ptr<TBitmap> WithAlphaRamp(std::unique_ptr<TBitmap> bitmap)
{
    const int width = bitmap->Width();
    return WithFourthByte(std::move(bitmap), afDefined,
                          [width](int x, int) { return static_cast<uint8_t>(x * 255 / std::max(1, width - 1)); });
}

// A grey level of its own for every pixel: lossy encoders keep grey (luma)
// at full resolution, so that a row or column out of place shows even in
// pictures too small for their halved chroma to come back close.
std::unique_ptr<TBitmap> GreySteps(int width, int height)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto grey = static_cast<uint8_t>(30 + 40 * y + 13 * x);
            rgb.insert(rgb.end(), {grey, grey, grey});
        }
    return BitmapFromRGB(width, height, rgb);
}

struct TPictureCase {
    const char* Name;
    std::function<std::unique_ptr<TBitmap>()> Make;
};

const TPictureCase Pictures[] = {
    {"24-bit gradient", [] { return NoisyBitmap(40, 30, 12); }},
    {"32-bit with alpha", [] { return WithAlphaRamp(NoisyBitmap(40, 30, 12)); }},
    // The fourth byte means nothing here: a writer that took it for alpha
    // would make the picture transparent.
    {"32-bit, fourth byte ignored",
     [] { return WithFourthByte(NoisyBitmap(40, 30, 12), afIgnored, [](int, int) { return 0; }); }},
    {"1 x 1", [] { return FilledBitmap(1, 1, 200, 40, 90); }},
    {"3 x 5 with alpha", [] { return WithAlphaRamp(GreySteps(3, 5)); }},
};

// Bounds for the lossy encodings: at these settings the noisy gradients come
// back at 36 dB (WebP) and 35 dB (AVIF), the others higher, with libwebp
// 1.2.4 and libheif 1.15 over libaom 3.6. 30 dB (RMS error 8 levels) leaves
// room for other versions but fails red and blue swapped (15 dB) or pixels
// out of place. Alpha, which AVIF codes lossily (51 dB and more here), gets
// the same bound; WebP keeps alpha losslessly.
constexpr double Exact = std::numeric_limits<double>::infinity();
constexpr double LossyBound = 30;

struct TEncodingCase {
    const char* Name;
    TWriter Write;
    TDecoder Decode;
    double MinColourPSNR;
    double MinAlphaPSNR;
};

const TEncodingCase Encodings[] = {
    {"WebP lossless", [](const TBitmap& b, TStream& s) { WriteWebP(b, TWebPSettings{.Lossless = true}, s); },
     DecodeWebP, Exact, Exact},
    {"WebP quality 90", [](const TBitmap& b, TStream& s) { WriteWebP(b, TWebPSettings{}, s); }, DecodeWebP,
     LossyBound, Exact},
    {"AVIF quality 60", [](const TBitmap& b, TStream& s) { WriteAvif(b, TAvifSettings{}, s); }, DecodeAvif,
     LossyBound, LossyBound},
};

// The first of the decoders that is not installed, or nullptr.
const char* MissingDecoder()
{
    for (const char* tool : {"dwebp", "webpinfo", "heif-convert", "identify", "convert"})
        if (!ToolAvailable(tool))
            return tool;
    return nullptr;
}

TDecoded WriteAndDecode(const TEncodingCase& encoding, const TBitmap& bitmap, const TTemporaryFolder& folder)
{
    TMemoryStream stream;
    encoding.Write(bitmap, stream);
    const std::string path = folder.File("out");
    stream.SaveToFile(path);
    return encoding.Decode(path);
}

TEST(WebPAvifWriter, DecodersGetTheSourcePixelsAndAlphaOnlyWhereTheBitmapHasIt)
{
    if (const char* tool = MissingDecoder())
        GTEST_SKIP() << tool << " is not installed (packages webp, libheif-examples, imagemagick)";
    TTemporaryFolder folder;
    for (const TEncodingCase& encoding : Encodings) {
        for (const TPictureCase& picture : Pictures) {
            SCOPED_TRACE(std::string(encoding.Name) + ", " + picture.Name);
            const auto bitmap = picture.Make();
            const TDecoded decoded = WriteAndDecode(encoding, *bitmap, folder);
            ASSERT_EQ(decoded.Width, bitmap->Width());
            ASSERT_EQ(decoded.Height, bitmap->Height());
            ASSERT_EQ(decoded.RGBA.size(), size_t(bitmap->Width()) * bitmap->Height() * 4);
            const bool alpha = bitmap->AlphaFormat() == afDefined;
            EXPECT_EQ(decoded.FileHasAlpha, alpha);

            const std::vector<uint8_t> source = BitmapAsRGBA(*bitmap);
            // Colours under fully transparent pixels are free to change,
            // except in lossless files.
            const bool lossless = encoding.MinColourPSNR == Exact;
            const auto visible = [&](size_t pixel) { return lossless || source[pixel * 4 + 3] != 0; };
            const double colour = PSNR(source, decoded.RGBA, 0, 3, visible);
            const double alphaPSNR = PSNR(source, decoded.RGBA, 3, 1, [](size_t) { return true; });
            EXPECT_GE(colour, encoding.MinColourPSNR);
            EXPECT_GE(alphaPSNR, alpha ? encoding.MinAlphaPSNR : Exact);
        }
    }
}

TEST(WebPAvifWriter, HigherQualityMakesLargerFiles)
{
    const auto bitmap = NoisyBitmap(32, 32, 40);
    const struct {
        const char* Name;
        std::function<void(int quality, TStream&)> Write;
    } cases[] = {
        {"WebP", [&](int q, TStream& s) { WriteWebP(*bitmap, TWebPSettings{.Quality = q}, s); }},
        {"AVIF", [&](int q, TStream& s) { WriteAvif(*bitmap, TAvifSettings{.Quality = q}, s); }},
    };
    for (const auto& c : cases) {
        int64_t previous = 0;
        for (const int quality : {10, 40, 70, 95}) {
            TMemoryStream stream;
            c.Write(quality, stream);
            EXPECT_GT(stream.Size(), previous) << c.Name << " at quality " << quality;
            previous = stream.Size();
        }
    }
}

// The colour box of an AVIF file, as its bytes stand: "colr", then "nclx",
// primaries, transfer and matrix in two bytes each, then the full-range bit.
TEST(WebPAvifWriter, AvifColoursAreMarkedAsSRGB)
{
    for (const auto& bitmap : {NoisyBitmap(8, 8, 12), WithAlphaRamp(NoisyBitmap(8, 8, 12))}) {
        TMemoryStream stream;
        WriteAvif(*bitmap, TAvifSettings{}, stream);
        const std::vector<uint8_t>& file = stream.Data();
        const std::string text(file.begin(), file.end());
        const size_t box = text.find("colrnclx");
        ASSERT_NE(box, std::string::npos);
        const uint8_t* values = file.data() + box + 8;
        EXPECT_EQ(values[0] << 8 | values[1], 1);  // BT.709 primaries
        EXPECT_EQ(values[2] << 8 | values[3], 13);  // the sRGB curve
        EXPECT_EQ(values[4] << 8 | values[5], 6);  // BT.601 matrix
        EXPECT_EQ(values[6] >> 7, 1);  // full range
    }
}

// Pictures and settings the encoders refuse: the reason comes in words.
// AVIF settings out of range pass on libheif's own words, whose text is
// libheif's to choose.
TEST(WebPAvifWriter, RefusalsAreReportedInWords)
{
    const auto small = NoisyBitmap(8, 8, 12);
    const auto tooWideForWebP = FilledBitmap(16384, 1, 10, 20, 30);
    const auto tooHighForAvif = FilledBitmap(1, 65537, 10, 20, 30);
    const struct {
        const char* Name;
        std::function<void(TStream&)> Write;
        const char* Message;  // nullptr: libheif's words
    } cases[] = {
        {"WebP 16384 wide", [&](TStream& s) { WriteWebP(*tooWideForWebP, TWebPSettings{}, s); },
         "The WebP encoder failed: a WebP picture is 1 to 16383 pixels wide and high"},
        {"WebP quality 101", [&](TStream& s) { WriteWebP(*small, TWebPSettings{.Quality = 101}, s); },
         "The WebP encoder failed: the quality or another setting is out of range"},
        {"AVIF 65537 high", [&](TStream& s) { WriteAvif(*tooHighForAvif, TAvifSettings{}, s); },
         "The AVIF encoder failed: an AVIF picture is 1 to 65536 pixels wide and high"},
        {"AVIF speed 10", [&](TStream& s) { WriteAvif(*small, TAvifSettings{.Speed = 10}, s); }, nullptr},
    };
    for (const auto& c : cases) {
        TMemoryStream stream;
        try {
            c.Write(stream);
            ADD_FAILURE() << c.Name << " was written";
        } catch (const Exception& error) {
            const std::string message = error.what();
            if (c.Message) {
                EXPECT_EQ(message, c.Message) << c.Name;
            } else {
                const std::string prefix = "The AVIF encoder failed: ";
                EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
                EXPECT_GT(message.size(), prefix.size() + 5) << message;
                EXPECT_EQ(message.find("Unspecified"), std::string::npos) << message;
            }
        }
    }
}

// The stream's own exception comes through the libraries' C code.
TEST(WebPAvifWriter, StreamFailuresPassThroughTheEncoders)
{
    const auto bitmap = NoisyBitmap(16, 16, 40);
    const std::pair<const char*, TWriter> writers[] = {
        {"WebP", [](const TBitmap& b, TStream& s) { WriteWebP(b, TWebPSettings{}, s); }},
        {"AVIF", [](const TBitmap& b, TStream& s) { WriteAvif(b, TAvifSettings{}, s); }},
    };
    for (const auto& [name, write] : writers) {
        TShortStream stream(20);
        EXPECT_THROW(write(*bitmap, stream), EWriteError) << name;
    }
}

}  // namespace
