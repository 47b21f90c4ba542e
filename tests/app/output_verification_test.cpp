// Reading a written output back before its original is deleted: every
// format's real output passes; cut, resized or altered output does not.
#include <gtest/gtest.h>

#include "app/output_verification.h"
#include "app/output_writers.h"
#include "app/safe_save.h"
#include "platform/bitmap.h"
#include "tests/test_files.h"

namespace {

// A photo-like 24-bit bitmap: many colours, so that GIF output is reduced.
void PaintPhoto(TBitmap& bitmap, int width, int height)
{
    // The format comes before the size so that rows hold 3 bytes per pixel, which the step of 3 *
    // x below relies on.
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = bitmap.ScanLine(y) + 3 * x;
            // The casts keep the low 8 bits, so values wrap instead of saturating: at x = 39, y =
            // 29 the sum 302 is stored as 46.
            pixel[0] = uint8_t(x * 7 + y);
            pixel[1] = uint8_t(y * 5);
            pixel[2] = uint8_t(x * y);
        }
}

struct TWritten {
    std::vector<uint8_t> Bytes;
    TWrittenPicture Picture;
};

TWritten Write(TBitmap& bitmap, TTargetFormat format)
{
    TTemporaryFolder folder;
    TPendingFile file(folder.Path());
    WriteOutput(bitmap, format, file);
    // The size and checksum are taken from the bitmap, not from the file, so a later check
    // compares the bytes with an independent record. The pending file is never committed; its
    // bytes are read back first.
    return {file.ReadBack(), {bitmap.Width(), bitmap.Height(), WrittenPixelsChecksum(bitmap, format)}};
}

TEST(OutputVerification, RealOutputsOfEveryFormatReadBackAsWritten)
{
    for (TTargetFormat format : {TTargetFormat::Bitmap, TTargetFormat::Gif, TTargetFormat::Jpeg, TTargetFormat::Png}) {
        SCOPED_TRACE(int(format));
        TBitmap photo;
        PaintPhoto(photo, 40, 30);
        const TWritten written = Write(photo, format);
        EXPECT_EQ(CheckWrittenOutput(written.Bytes, format, written.Picture), std::nullopt);
        // JPEG is lossy, so its decoded pixels need not equal the bitmap's and it carries no
        // checksum.
        EXPECT_EQ(written.Picture.PixelChecksum.has_value(), format != TTargetFormat::Jpeg);
    }
}

TEST(OutputVerification, OutputThatIsNotWhatWasWrittenIsCaught)
{
    TBitmap photo;
    PaintPhoto(photo, 40, 30);
    const TWritten bmp = Write(photo, TTargetFormat::Bitmap);
    const TWritten png = Write(photo, TTargetFormat::Png);
    const TWritten jpeg = Write(photo, TTargetFormat::Jpeg);

    std::vector<uint8_t> cut(png.Bytes.begin(), png.Bytes.begin() + png.Bytes.size() / 2);
    std::vector<uint8_t> altered = bmp.Bytes;
    // A row of 40 pixels takes 120 bytes, a multiple of 4, so a 24-bit BMP has no padding here
    // that could absorb the change.
    altered[altered.size() - 5] ^= 0x40;  // one pixel's colour
    // Here the file stays intact and the expectation is altered, from 30 rows to 31.
    TWrittenPicture taller = jpeg.Picture;
    taller.Height += 1;
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        TTargetFormat Format;
        TWrittenPicture Picture;
        std::string Reason;
    } cases[] = {
        {"cut PNG", cut, TTargetFormat::Png, png.Picture, "it "},
        {"one pixel changed", altered, TTargetFormat::Bitmap, bmp.Picture, "its pixels differ from those written"},
        {"another size", jpeg.Bytes, TTargetFormat::Jpeg, taller, "it reads as 40 x 30 pixels, not 40 x 31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto reason = CheckWrittenOutput(c.Bytes, c.Format, c.Picture);
        ASSERT_TRUE(reason.has_value());
        // Tests for a prefix. "it " with its space leaves the decoder's wording open, yet does not
        // match "its pixels differ", so the cut PNG must fail for another reason than a checksum.
        EXPECT_EQ(reason->rfind(c.Reason, 0), 0u) << *reason;
    }
}

}  // namespace
