// The conversion job's reduction end to end: a bitmap file in, a smaller one
// out, with the pixels of the plain Lanczos-3 formula.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/conversion_job.h"
#include "app/target_size.h"
#include "platform/streams.h"
#include "resample/lanczos_reducer.h"
#include "platform/bitmap.h"
#include "tests/resample/resample_test_support.h"
#include "tests/test_files.h"
#include "formats/jpeg/jpeg_compression.h"
#include "formats/jpeg/jpeg_decompression.h"

namespace {

// Converts the source with the options and compares the output with the
// formula evaluated plainly.
void ExpectReferenceReduction(const std::string& sourcePath, const TBitmap& source, const TConversionOptions& options,
                              const std::string& name)
{
    const TImageSize expectedSize = TargetSize({source.Width(), source.Height()}, options);
    ASSERT_TRUE(NeedsReduction({source.Width(), source.Height()}, expectedSize)) << name;
    TBitmap output;
    output.LoadFromFile(ConvertFile(sourcePath, options).OutputPath);
    ASSERT_EQ((TImageSize{output.Width(), output.Height()}), expectedSize) << name;
    EXPECT_LE(LargestDifference(StoredBGR(output), ReferenceLanczos3(source, expectedSize.Width, expectedSize.Height)),
              1)
        << name;
}

TConversionOptions PresetOptions(int preset)
{
    return {.Format = TTargetFormat::Bitmap, .ChangeResolution = true, .PresetIndex = preset};
}

TConversionOptions ReduceOptions(int percent)
{
    return {.Format = TTargetFormat::Bitmap,
            .ChangeResolution = true,
            .UseCustomOptions = true,
            .Reduce = true,
            .ReducePercent = percent};
}

TEST(ReductionJob, AUniformPictureHasNoDarkFrame)
{
    TTemporaryFolder folder;
    TBitmap source;
    source.SetSize(8, 8);
    for (int y = 0; y < 8; ++y)
        std::fill_n(source.ScanLine(y), 24, uint8_t{200});
    source.SaveToFile(folder.File("grey.dib"));

    TConversionOptions options = ReduceOptions(50);
    TBitmap output;
    output.LoadFromFile(ConvertFile(folder.File("grey.dib"), options).OutputPath);
    ASSERT_EQ((TImageSize{output.Width(), output.Height()}), (TImageSize{4, 4}));
    EXPECT_EQ(StoredBGR(output), std::vector<uint8_t>(48, 200));
}

// A tall narrow picture, so that every preset reduces it while the outputs
// stay small enough to check against the plain formula.
TEST(ReductionJob, EveryPresetAndReduceGiveThePlainFormulasPixels)
{
    TTemporaryFolder folder;
    TBitmap source;
    FillRandomBitmap(source, 200, 2500, 42);
    source.SaveToFile(folder.File("tall.dib"));
    for (int preset = 0; preset < int(TargetHeights.size()); ++preset)
        ExpectReferenceReduction(folder.File("tall.dib"), source, PresetOptions(preset),
                                 "preset " + std::to_string(preset));
    for (const int percent : {10, 80})
        ExpectReferenceReduction(folder.File("tall.dib"), source, ReduceOptions(percent),
                                 "reduce " + std::to_string(percent) + " %");
}

TEST(ReductionJob, A4000x3000PictureBecomes640x480)
{
    TTemporaryFolder folder;
    TBitmap source;
    FillRandomBitmap(source, 4000, 3000, 43);
    source.SaveToFile(folder.File("big.dib"));
    ExpectReferenceReduction(folder.File("big.dib"), source, PresetOptions(0), "640x480 pixels");
}

// A JPEG photo reduced much is decoded at the codec's scale: the output keeps
// the size the options give for the photo's own size, and stays far closer
// to the reduction of the full decoding than the eye can tell (40 dB PSNR).
TEST(ReductionJob, AScaledJPEGDecodingKeepsTheSizeAndTheLook)
{
    TTemporaryFolder folder;
    TBitmap photo;
    FillPhotoLikeBitmap(photo, 1200, 900);
    const std::vector<uint8_t> jpeg = CompressJPEG(photo, 90);
    TFileStream(folder.File("photo.jpg"), TFileStream::fmCreate).WriteBuffer(jpeg.data(), jpeg.size());

    const TConversionOptions options = ReduceOptions(80);
    const TImageSize expectedSize = TargetSize({1200, 900}, options);
    ASSERT_EQ(JPEGScaleDenominator({1200, 900}, expectedSize), 2);
    TBitmap output;
    output.LoadFromFile(ConvertFile(folder.File("photo.jpg"), options).OutputPath);
    ASSERT_EQ((TImageSize{output.Width(), output.Height()}), expectedSize);

    TBitmap decoded, fromFullDecoding;
    DecompressJPEG(jpeg.data(), jpeg.size(), decoded);
    fromFullDecoding.SetSize(expectedSize.Width, expectedSize.Height);
    ReduceWithLanczos3(decoded, fromFullDecoding);
    EXPECT_GE(PSNR(StoredBGR(output), StoredBGR(fromFullDecoding)), 40.0);
}

}  // namespace
