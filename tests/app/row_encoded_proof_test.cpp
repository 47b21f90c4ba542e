// Outputs written as their source's rows come are proven, before the original
// goes, by the checksum their encoder kept of the pixels they show: the job
// deletes the original of a faithful output, and an output whose pixels
// differ from that checksum is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/conversion_job.h"
#include "app/output_rows.h"
#include "app/output_verification.h"
#include "app/output_writers.h"
#include "platform/bitmap.h"
#include "tests/test_files.h"

namespace {

constexpr int Width = 70;
constexpr int Height = 40;
constexpr TTargetFormat LosslessRowTargets[] = {TTargetFormat::Bitmap, TTargetFormat::Gif, TTargetFormat::Png};

// Row y of a photo-like picture, blue, green, red: many colours, so that GIF
// output is reduced. With Changed, its middle pixel is far from what it was.
std::vector<uint8_t> PhotoRow(int y, bool changed = false)
{
    std::vector<uint8_t> row;
    for (int x = 0; x < Width; ++x) {
        const bool inverted = changed && x == Width / 2 && y == Height / 2;
        for (const int level : {x * 7 + y, y * 5, x * y})
            row.push_back(static_cast<uint8_t>(inverted ? 255 - level : level));
    }
    return row;
}

// A binary portable map, whose reader hands its rows over.
void WritePhotoMap(const std::string& path)
{
    const std::string header = "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    for (int y = 0; y < Height; ++y) {
        const std::vector<uint8_t> row = PhotoRow(y);
        for (size_t i = 0; i < row.size(); i += 3)
            bytes.insert(bytes.end(), {row[i + 2], row[i + 1], row[i]});
    }
    WriteWholeFile(path, bytes);
}

void PaintPhoto(TBitmap& bitmap)
{
    bitmap.SetSize(Width, Height);
    for (int y = 0; y < Height; ++y) {
        const std::vector<uint8_t> row = PhotoRow(y);
        std::copy(row.begin(), row.end(), bitmap.ScanLine(y));
    }
}

TEncodedOutput EncodedPhoto(TTargetFormat format, bool changed)
{
    const std::unique_ptr<TRowEncoder> encoder = RowEncoderFor(format, {}, {Width, Height});
    for (int y = 0; y < Height; ++y)
        encoder->WriteRow(PhotoRow(y, changed).data());
    return encoder->Finish();
}

TEST(RowEncodedOutputs, AreProvenAndTheOriginalIsDeleted)
{
    for (const TTargetFormat format : LosslessRowTargets) {
        SCOPED_TRACE(TargetFormatInfo(format).Name);
        const TTemporaryFolder folder;
        WritePhotoMap(folder.File("photo.ppm"));
        const TConversionResult result = ConvertFile(
            folder.File("photo.ppm"), {.Format = format, .DeleteOriginals = true, .DeletePermanently = true});
        EXPECT_TRUE(result.Original.Removed());
        EXPECT_EQ(FolderEntries(folder.Path()),
                  std::vector<std::string>{std::filesystem::path(result.OutputPath).filename().string()});
    }
}

TEST(RowEncodedOutputs, PixelsThatDifferFromTheChecksumAreCaught)
{
    for (const TTargetFormat format : LosslessRowTargets) {
        SCOPED_TRACE(TargetFormatInfo(format).Name);
        const TEncodedOutput photo = EncodedPhoto(format, false);
        const TWrittenPicture written{Width, Height, photo.PixelChecksum};
        ASSERT_TRUE(written.PixelChecksum);
        EXPECT_EQ(CheckWrittenOutput(photo.Bytes, format, written), std::nullopt);
        EXPECT_EQ(CheckWrittenOutput(EncodedPhoto(format, true).Bytes, format, written),
                  "its pixels differ from those written");
    }
}

// Its palette comes from every pixel, so the job writes it from the whole
// picture, as the writer of a bitmap does.
TEST(RowEncodedOutputs, AnAdaptiveGIFPaletteIsChosenFromTheWholePicture)
{
    const TTemporaryFolder folder;
    WritePhotoMap(folder.File("photo.ppm"));
    TBitmap photo;
    PaintPhoto(photo);
    WriteOutput(photo, TTargetFormat::Gif, folder.File("whole.gif"), {.AdaptiveGifPalette = true});
    const TConversionResult result =
        ConvertFile(folder.File("photo.ppm"), {.Format = TTargetFormat::Gif, .Encoder = {.AdaptiveGifPalette = true}});
    EXPECT_EQ(ReadWholeFile(result.OutputPath), ReadWholeFile(folder.File("whole.gif")));
}

}  // namespace
