// JPEG strips made with libjpeg, decoded as the TIFF reader does: strip after
// strip with RowCursor moving on, compared with the picture or the samples
// they were made from within the JPEG error.
#include <gtest/gtest.h>

#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "codecs/decoder_messages.h"
#include "codecs/tiff_jpeg_decoder.h"
#include "tests/shown_warnings.h"
#include "tests/codecs/decoder_test_support.h"
#include "tests/codecs/jpeg_strip_encoder.h"

namespace {

// Encodes pictures or raw samples as JPEG strips, decodes them with TTIFFJPEGDecoder and compares
// the result within a few levels, as JPEG is lossy; Tolerance is that limit for the RGB pictures.
// TImageProperties describes the TIFF side, and most tests start from StripProperties and change
// what they examine. BeginDecode comes first, then DecodeStrip for each strip, then EndDecode,
// which is also called after a failure. Refused strips must raise EGraphicCompression, errors
// found by libjpeg EInvalidGraphic, and a strip that ends early also shows a warning.
constexpr int Tolerance = 10;

// Describes a YCbCr image that fits the encoder's strips: rows without padding, the same chroma
// sampling, and the tables-only datastream, which is empty if the strips carry their own tables.
TImageProperties StripProperties(const TRGBImage& image, int rowsPerStrip, const TStripEncoding& encoding,
                                 const TBytes& tables)
{
    TImageProperties properties;
    properties.PixelWidth = image.Width;
    properties.PixelHeight = image.Height;
    properties.ColorModel = clrYCbCr;
    properties.SampleBits = 8;
    properties.SampleCount = 3;
    properties.PixelBits = 24;
    properties.PlaneLayout = 1;
    properties.LineBytes = uint32_t(image.Width) * 3;
    properties.StripRowCounts = {uint32_t(rowsPerStrip)};
    properties.ChromaSubsampling = {uint8_t(encoding.HorizontalSampling), uint8_t(encoding.VerticalSampling)};
    properties.JpegTableData = tables;
    return properties;
}

// Returns the whole buffer, including bytes the decoder did not reach, so callers can check that
// those are still Untouched.
TBytes DecodeStrip(TTIFFJPEGDecoder& decoder, const TBytes& strip, size_t bufferBytes)
{
    return DecodeOnce(decoder, strip, bufferBytes, int32_t(bufferBytes)).Output;
}

// The largest difference between a decoded blue-green-red row and the
// picture's red-green-blue row, over the first bytes of the row.
int RowDifference(const uint8_t* decoded, const uint8_t* expected, size_t bytes)
{
    int largest = 0;
    for (size_t i = 0; i < bytes; ++i) {
        // Mirrors the position within the pixel, since decoded rows are blue first: bytes 3, 4, 5
        // are compared with 5, 4, 3.
        const size_t rgb = i - i % 3 + (2 - i % 3);
        largest = std::max(largest, std::abs(int(decoded[i]) - int(expected[rgb])));
    }
    return largest;
}

TEST(TIFFJPEGDecoder, DecodesStripsAndStopsAtAShortLastStrip)
{
    const TRGBImage image = WavyImage(40, 100);
    const TStripEncoding encodings[] = {
        {2, 2, true, false},
        {1, 1, false, false},
        {2, 1, true, true},
    };
    for (const TStripEncoding& encoding : encodings) {
        SCOPED_TRACE("sampling " + std::to_string(encoding.HorizontalSampling) + "x" +
                     std::to_string(encoding.VerticalSampling) + (encoding.SharedTables ? ", shared tables" : "") +
                     (encoding.Progressive ? ", progressive" : ""));
        const TJPEGStripEncoder encoder(encoding);
        TImageProperties properties = StripProperties(image, 64, encoding, encoder.Tables());
        const size_t rowBytes = properties.LineBytes;
        TTIFFJPEGDecoder decoder(properties);
        decoder.BeginDecode();

        const TBytes first = DecodeStrip(decoder, encoder.Strip(image, 0, 64), 64 * rowBytes);
        // The decoder judges a strip by the rows left below RowCursor: 100 - 64 = 36, so the
        // second strip may be shorter than the 64 rows per strip.
        properties.RowCursor = 64;
        const TBytes second = DecodeStrip(decoder, encoder.Strip(image, 64, 36), 64 * rowBytes);
        decoder.EndDecode();

        for (int y = 0; y < 100; ++y) {
            // The strips have buffers of their own, so row 70 of the picture is row 6 of the
            // second.
            const uint8_t* decoded = (y < 64 ? first.data() : second.data()) + size_t(y % 64) * rowBytes;
            ASSERT_LE(RowDifference(decoded, image.Row(y), rowBytes), Tolerance) << "row " << y;
        }
        // The buffer was offered at full strip size, but only 36 rows exist; the other 28 must
        // stay as they were.
        EXPECT_EQ(TBytes(second.begin() + 36 * rowBytes, second.end()), TBytes(28 * rowBytes, Untouched));
    }
}

TEST(TIFFJPEGDecoder, PutsRowsLineBytesApartAndNeverWritesPastThem)
{
    const TRGBImage image = WavyImage(24, 16);
    const TStripEncoding encoding;
    const TJPEGStripEncoder encoder(encoding);
    const TBytes strip = encoder.Strip(image, 0, 16);
    // A row of 24 pixels has 72 bytes. 77 leaves 5 bytes of padding after it, and 66 has no room
    // for the last two pixels.
    for (const uint32_t lineBytes : {24u * 3 + 5, 24u * 3 - 6}) {
        TImageProperties properties = StripProperties(image, 16, encoding, encoder.Tables());
        properties.LineBytes = lineBytes;
        TTIFFJPEGDecoder decoder(properties);
        decoder.BeginDecode();
        const TBytes rows = DecodeStrip(decoder, strip, 16 * lineBytes);
        decoder.EndDecode();

        // 72 for the padded rows, 66 for the short ones. Beyond it only the padding is left to
        // check, which is empty in the second case.
        const size_t filled = std::min<size_t>(lineBytes, 24 * 3);
        for (int y = 0; y < 16; ++y) {
            const auto row = rows.begin() + y * lineBytes;
            EXPECT_LE(RowDifference(&*row, image.Row(y), filled), Tolerance) << lineBytes << ", row " << y;
            EXPECT_EQ(TBytes(row + filled, row + lineBytes), TBytes(lineBytes - filled, Untouched));
        }
    }
}

TEST(TIFFJPEGDecoder, RefusesStripsThatDoNotFitTheImage)
{
    const TRGBImage image = WavyImage(48, 32);
    const TStripEncoding encoding;
    const TJPEGStripEncoder encoder(encoding);
    const TBytes strip = encoder.Strip(image, 0, 32);
    const size_t stripBytes = 32 * 48 * 3;
    // Every case breaks one property of a setup that otherwise fits the 48 x 32 strip. A width of
    // 64, 30 rows per strip, or a RowCursor of 8 that leaves 32 - 8 = 24 rows all disagree with
    // the size in the JPEG header.
    const struct {
        std::string Message;
        std::function<void(TImageProperties&)> Change;
        // 4608 bytes unless a case says otherwise, which is 32 lines of 144. One byte less is no
        // whole number of lines, and LineBytes 0 must give the same message instead of a division
        // by zero.
        size_t BufferBytes = stripBytes;
    } cases[] = {
        {SImproperJPEGStripSize, [](TImageProperties& p) { p.PixelWidth += 16; }},
        {SImproperJPEGStripSize, [](TImageProperties& p) { p.StripRowCounts = {30}; }},
        {SImproperJPEGStripSize, [](TImageProperties& p) { p.RowCursor = 8; }},
        {SImproperJPEGComponentCount, [](TImageProperties& p) { p.PlaneLayout = 0; }},
        {SImproperJPEGComponentCount, [](TImageProperties& p) { p.SampleCount = 1; }},
        {SImproperJPEGPrecision, [](TImageProperties& p) { p.SampleBits = 16; }},
        {SImproperJPEGSampling, [](TImageProperties& p) { p.ChromaSubsampling = {1, 1}; }},
        {SImproperJPEGSampling, [](TImageProperties& p) { p.ChromaSubsampling = {2, 1}; }},
        {SImproperJPEGSampling, [](TImageProperties& p) { p.ChromaSubsampling.clear(); }},
        {SFractionalJPEGScanline, [](TImageProperties&) {}, stripBytes - 1},
        {SFractionalJPEGScanline, [](TImageProperties& p) { p.LineBytes = 0; }},
    };
    for (const auto& c : cases) {
        // Built anew for every case, so that one change does not carry over into the next.
        TImageProperties properties = StripProperties(image, 32, encoding, encoder.Tables());
        c.Change(properties);
        TTIFFJPEGDecoder decoder(properties);
        decoder.BeginDecode();
        try {
            DecodeStrip(decoder, strip, c.BufferBytes);
            // Records the failure without leaving the test, so EndDecode still runs and the
            // remaining cases are tried.
            ADD_FAILURE() << "no exception, expected " << c.Message;
        } catch (const EGraphicCompression& error) {
            EXPECT_EQ(error.Message(), c.Message);
        }
        decoder.EndDecode();
    }
}

// What libjpeg itself says for a message code, formatted by its own table.
std::string LibraryText(int code, std::initializer_list<int> parameters = {})
{
    // No decompressor is created: format_message needs only the error manager that err points to,
    // and with it the message table.
    jpeg_decompress_struct library{};
    jpeg_error_mgr errors{};
    library.err = jpeg_std_error(&errors);
    errors.msg_code = code;
    // The library's array holds 8 integers, so no more than that may be passed. Those not given
    // stay 0 from the initialiser.
    std::copy(parameters.begin(), parameters.end(), errors.msg_parm.i);
    char text[JMSG_LENGTH_MAX];
    errors.format_message(reinterpret_cast<j_common_ptr>(&library), text);
    return text;
}

TEST(TIFFJPEGDecoder, LibraryErrorsAreInvalidGraphicsInTheLibrarysWords)
{
    const TRGBImage image = WavyImage(16, 16);
    const TStripEncoding encoding;
    const TJPEGStripEncoder encoder(encoding);
    // The first strip lacks the start marker, and the library's message names the two bytes found
    // instead, 00 and 11. The second has a start and an end marker with nothing between them.
    const struct {
        const char* What;
        TBytes Strip;
        std::string Message;
    } cases[] = {
        {"not JPEG data", HexBytes("00 11 22 33"), LibraryText(JERR_NO_SOI, {0x00, 0x11})},
        {"no image", HexBytes("FF D8 FF D9"), LibraryText(JERR_NO_IMAGE)},
    };
    for (const auto& c : cases) {
        TImageProperties properties = StripProperties(image, 16, encoding, encoder.Tables());
        TTIFFJPEGDecoder decoder(properties);
        decoder.BeginDecode();
        try {
            DecodeStrip(decoder, c.Strip, 16 * 16 * 3);
            ADD_FAILURE() << c.What << ": no exception";
        } catch (const EInvalidGraphic& error) {
            EXPECT_EQ(error.Message(), c.Message) << c.What;
            // The text must be the library's own sentence, not a substitute that gives only a
            // number.
            EXPECT_EQ(error.Message().find("JPEG error #"), std::string::npos) << c.What;
        }
        decoder.EndDecode();
    }
}

// Samples of Components components, each a smooth wave of its own, row
// after row; JPEG keeps them within a few levels.
TBytes WavySamples(int width, int height, int components)
{
    // Values stay within 128 - 90 = 38 and 128 + 90 = 218, so the cast to a byte does not wrap.
    // The component number shifts one wave and speeds up the other, so swapped components would
    // show.
    TBytes samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                samples.push_back(
                    uint8_t(std::lround(128 + 50 * std::sin(y * 0.2 + c) + 40 * std::sin(x * 0.05 * (c + 1)))));
    return samples;
}

// One complete datastream written by libjpeg from samples in the In colour
// space, stored in the Stored one, with or without the Adobe marker that
// names it (a strip without markers leaves the library to guess).
TBytes EncodeSamples(const TBytes& samples, int width, int height, int components, J_COLOR_SPACE in,
                     J_COLOR_SPACE stored, bool adobeMarker)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the program on an encoding error, so no result has to be checked
    // below.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Starting from null makes jpeg_mem_dest allocate the buffer with malloc and enlarge it as
    // needed. It belongs to this function, which must release it with free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = in;
    // The defaults depend on in_color_space, so that is set first, and they choose a stored colour
    // space that the next call replaces.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, stored);
    jpeg_set_quality(&info, 98, TRUE);
    // Must follow jpeg_set_colorspace, which sets both marker flags to suit the colour space and
    // would undo these.
    info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    info.write_JFIF_header = FALSE;
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y) {
        // The cast is needed because libjpeg takes rows as non-const pointers; it only reads them
        // here.
        JSAMPROW row = const_cast<uint8_t*>(samples.data()) + size_t(y) * size_t(width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Copied after jpeg_finish_compress, which flushes the last bytes and sets buffer and size to
    // their final values.
    TBytes data(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return data;
}

// The TIFF photometric interpretation decides, not the data's markers: gray,
// RGB and CMYK come out as the samples stored, YCCK as the CMYK it was made
// from. Strips written by libjpeg.
TEST(TIFFJPEGDecoder, DeliversTheSamplesOfEachColourLayout)
{
    constexpr int Width = 24, Height = 16;
    const struct {
        const char* What;
        TColorModel Model;
        int Components;
        // Only the YCCK case has the two differ: libjpeg converts the CMYK samples while writing,
        // and the decoder must convert them back.
        J_COLOR_SPACE In, Stored;
        bool AdobeMarker;
    } cases[] = {
        {"gray", clrGray, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false},
        {"RGB with an Adobe marker", clrRGB, 3, JCS_RGB, JCS_RGB, true},
        // Without markers the library would take the samples for YCbCr.
        {"RGB without markers", clrRGB, 3, JCS_UNKNOWN, JCS_UNKNOWN, false},
        {"CMYK", clrCMYK, 4, JCS_CMYK, JCS_CMYK, true},
        {"YCCK", clrCMYK, 4, JCS_CMYK, JCS_YCCK, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TBytes samples = WavySamples(Width, Height, c.Components);
        // No table data is set, since these strips are complete datastreams with their own tables.
        TImageProperties properties;
        properties.PixelWidth = Width;
        properties.PixelHeight = Height;
        properties.ColorModel = c.Model;
        properties.SampleBits = 8;
        properties.SampleCount = uint8_t(c.Components);
        properties.PlaneLayout = 1;
        properties.LineBytes = uint32_t(Width * c.Components);
        properties.StripRowCounts = {Height};
        TTIFFJPEGDecoder decoder(properties);
        decoder.BeginDecode();
        const TBytes strip = EncodeSamples(samples, Width, Height, c.Components, c.In, c.Stored, c.AdobeMarker);
        const TBytes rows = DecodeStrip(decoder, strip, samples.size());
        decoder.EndDecode();
        ASSERT_EQ(rows.size(), samples.size());
        int largest = 0;
        // Compared index by index: unlike the YCbCr strips, which come out blue first, these keep
        // the order of the stored components.
        for (size_t i = 0; i < rows.size(); ++i)
            largest = std::max(largest, std::abs(int(rows[i]) - int(samples[i])));
        EXPECT_LE(largest, 8);
    }
}

TEST(TIFFJPEGDecoder, TablesHoldingAnImageAreBogus)
{
    const TRGBImage image = WavyImage(16, 16);
    const TStripEncoding inlineTables{2, 2, false, false};
    // A whole strip, image included, is passed as the table data, where only a tables-only
    // datastream may stand.
    TImageProperties properties =
        StripProperties(image, 16, inlineTables, TJPEGStripEncoder(inlineTables).Strip(image, 0, 16));
    TTIFFJPEGDecoder decoder(properties);
    try {
        // The tables are read here, before any strip, so the error must come from this call and
        // not from decoding.
        decoder.BeginDecode();
        ADD_FAILURE() << "no exception";
    } catch (const EGraphicCompression& error) {
        EXPECT_EQ(error.Message(), SBogusJPEGTables);
    }
    // Must be accepted even though BeginDecode failed.
    decoder.EndDecode();
}

TEST(TIFFJPEGDecoder, ATruncatedStripWarnsOnceKeepsTheRowsBeforeTheCutAndWhitensTheRest)
{
    const TRGBImage image = WavyImage(40, 64);
    const TStripEncoding encoding;
    const TJPEGStripEncoder encoder(encoding);
    TBytes strip = encoder.Strip(image, 0, 64);
    // Keeps the first six tenths of the bytes, so the headers and the first rows survive and the
    // cut falls in the image data.
    strip.resize(strip.size() * 6 / 10);
    TImageProperties properties = StripProperties(image, 64, encoding, encoder.Tables());

    // Set up before decoding starts, to collect the warnings shown meanwhile.
    TShownWarnings warnings;
    TTIFFJPEGDecoder decoder(properties);
    decoder.BeginDecode();
    const TBytes rows = DecodeStrip(decoder, strip, 64 * properties.LineBytes);
    decoder.EndDecode();

    // Exactly one warning, however many blocks are missing after the cut, and no exception.
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{SJPEGUnexpectedEnd});
    // With 2 x 2 sampling the data is coded in bands of 16 rows, and the first of the four bands
    // lies well before the cut.
    for (int y = 0; y < 16; ++y)
        EXPECT_LE(RowDifference(rows.data() + y * properties.LineBytes, image.Row(y), properties.LineBytes), Tolerance)
            << "row " << y;
    // The last rows lie beyond the cut: white, not the library's grey.
    const size_t lastRows = 8 * properties.LineBytes;
    EXPECT_EQ(TBytes(rows.end() - lastRows, rows.end()), TBytes(lastRows, 0xFF));
}

TEST(TIFFJPEGDecoder, AStripEndingInItsHeaderWarnsAndFails)
{
    const TRGBImage image = WavyImage(16, 16);
    const TStripEncoding encoding;
    const TJPEGStripEncoder encoder(encoding);
    TImageProperties properties = StripProperties(image, 16, encoding, encoder.Tables());
    TShownWarnings warnings;
    TTIFFJPEGDecoder decoder(properties);
    decoder.BeginDecode();
    // Just the start marker: without a header there is no picture size, so no rows can be kept or
    // whitened and the strip must fail.
    EXPECT_THROW(DecodeStrip(decoder, HexBytes("FF D8"), 16 * 16 * 3), EInvalidGraphic);
    decoder.EndDecode();
    // The early end is still reported once, in addition to the exception.
    EXPECT_EQ(warnings.Texts, std::vector<std::string>{SJPEGUnexpectedEnd});
}

}  // namespace
