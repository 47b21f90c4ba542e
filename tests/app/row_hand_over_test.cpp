// Readers that hand their rows over must give the very bytes of the picture
// loaded whole: at its own size, reduced, and for damaged files alike. Every
// picture file under tests/data and the fuzzers' seeds whose reader hands
// rows over is tried as it is and cut off at 60 %, decoded on one thread and
// with a thread lent to decoding; at its own size it is
// also written row by row to every target that takes rows, which must give
// the bytes the whole bitmap's writer gives and the checksum that proves the
// output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/header_size.h"
#include "app/output_rows.h"
#include "app/output_writers.h"
#include "app/output_verification.h"
#include "app/picture_loading.h"
#include "imaging/row_sink.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/warning.h"
#include "resample/lanczos_reducer.h"
#include "tests/test_files.h"

namespace {

namespace fs = std::filesystem;

// The targets whose writers take rows, with their default settings.
constexpr TTargetFormat RowEncodedTargets[] = {TTargetFormat::Bitmap, TTargetFormat::Gif, TTargetFormat::Jpeg,
                                               TTargetFormat::Png};

// What loading one way gave: the output's rows, or the load error, and the
// warnings on the way.
struct TLoadResult {
    std::vector<std::vector<uint8_t>> Rows;
    // At its own size: the output written to each of RowEncodedTargets.
    std::vector<TEncodedOutput> Encoded;
    std::string Error;
    std::vector<std::string> Warnings;
    bool HandedOver = false;
};

std::unique_ptr<TBitmap> BitmapOfRows(const std::vector<std::vector<uint8_t>>& rows)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(rows.empty() ? 0 : static_cast<int>(rows[0].size() / 3), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        std::copy(rows[y].begin(), rows[y].end(), bitmap->ScanLine(static_cast<int>(y)));
    return bitmap;
}

std::vector<std::vector<uint8_t>> RowsOf(const TBitmap& bitmap)
{
    std::vector<std::vector<uint8_t>> rows;
    const size_t length = static_cast<size_t>(bitmap.Width()) * 3;
    for (int y = 0; y < bitmap.Height(); ++y)
        rows.emplace_back(bitmap.ScanLine(y), bitmap.ScanLine(y) + length);
    return rows;
}

// A third of the picture's own size each way, or the own size.
TImageSize TargetFor(TImageSize own, bool reduce)
{
    return reduce ? TImageSize{std::max(1, own.Width / 3), std::max(1, own.Height / 3)} : own;
}

// The rows of a picture loaded whole, drawn on white and reduced to Target
// (or to a third of the decoded size when the reader asked for none).
std::vector<std::vector<uint8_t>> WholeRows(TPicture& picture, std::optional<TImageSize> target, bool reduce)
{
    TBitmap whole;
    if (!picture.Graphic()->GiveOpaquePixels(whole))
        DrawOnWhite(*picture.Graphic(), whole);
    if (!reduce)
        return RowsOf(whole);
    const TImageSize size = target.value_or(TargetFor({whole.Width(), whole.Height()}, reduce));
    TBitmap reduced;
    reduced.SetSize(size.Width, size.Height);
    ReduceWithLanczos3(whole, reduced);
    return RowsOf(reduced);
}

// Each target's file as the whole bitmap's writer writes it, and the
// checksum that proves it.
std::vector<TEncodedOutput> WrittenWhole(const std::vector<std::vector<uint8_t>>& rows)
{
    std::vector<TEncodedOutput> outputs;
    if (rows.empty())
        return outputs;
    const std::unique_ptr<TBitmap> bitmap = BitmapOfRows(rows);
    for (const TTargetFormat format : RowEncodedTargets)
        outputs.push_back({EncodeOutput(*bitmap, format), WrittenPixelsChecksum(*bitmap, format)});
    return outputs;
}

// Hands every row to each target's row encoder, so that one load tries them
// all; their outputs come in the order of RowEncodedTargets.
class TEveryTargetEncoder final : public TRowEncoder {
public:
    TEveryTargetEncoder(TImageSize size, std::vector<TEncodedOutput>& outputs) : FOutputs(outputs)
    {
        for (const TTargetFormat format : RowEncodedTargets)
            FEncoders.push_back(RowEncoderFor(format, {}, size));
    }
    void WriteRow(const uint8_t* bgr) override
    {
        for (const auto& encoder : FEncoders)
            encoder->WriteRow(bgr);
    }
    TEncodedOutput Finish() override
    {
        for (const auto& encoder : FEncoders)
            FOutputs.push_back(encoder->Finish());
        return {};
    }

private:
    std::vector<std::unique_ptr<TRowEncoder>> FEncoders;
    std::vector<TEncodedOutput>& FOutputs;
};

TLoadResult LoadWhole(const std::string& path, bool reduce)
{
    TLoadResult result;
    TWarningLog warnings(TWarningLog::HoldBack);
    std::optional<TImageSize> target;
    try {
        const auto picture = LoadPicture(path, [&](TImageSize own) { return *(target = TargetFor(own, reduce)); });
        result.Rows = WholeRows(*picture, target, reduce);
        if (!reduce)
            result.Encoded = WrittenWhole(result.Rows);
    } catch (const Exception& error) {
        result.Error = error.Message();
    }
    result.Warnings = warnings.Texts();
    return result;
}

// Handed over into a bitmap, or at its own size straight into the targets'
// row encoders; the reader may decode on DecodeHelpers more threads.
TLoadResult LoadHandedOver(const std::string& path, bool reduce, bool encode, unsigned decodeHelpers = 0)
{
    TLoadResult result;
    TWarningLog warnings(TWarningLog::HoldBack);
    std::optional<TImageSize> target;
    TOutputRows rows(
        [&](TImageSize decoded) {
            const TImageSize size = target.value_or(TargetFor(decoded, reduce));
            return TReductionPlan{size, reduce};
        },
        [&](TImageSize size) -> std::unique_ptr<TRowEncoder> {
            if (!encode)
                return nullptr;
            return std::make_unique<TEveryTargetEncoder>(size, result.Encoded);
        });
    try {
        const auto picture =
            LoadPicture(path, [&](TImageSize own) { return *(target = TargetFor(own, reduce)); }, false, &rows,
                        decodeHelpers);
        result.HandedOver = rows.Started();
        if (rows.Encoded())
            rows.TakeEncoded();
        else
            result.Rows = rows.Started() ? RowsOf(*rows.TakeBitmap()) : WholeRows(*picture, target, reduce);
        if (encode && !rows.Encoded())
            result.Encoded = WrittenWhole(result.Rows);
    } catch (const Exception& error) {
        result.Error = error.Message();
    }
    result.Warnings = warnings.Texts();
    return result;
}

// Pictures of more pixels than this take tens of seconds each way under the
// sanitizers; large pictures are the memory benchmark's part.
constexpr int64_t MostPixelsTried = 4'000'000;

bool ReaderHandsRowsOver(const std::string& path)
{
    try {
        const TGraphicClass decoderClass = DecoderClassFor(path);
        const auto graphic = decoderClass->Create();
        const std::optional<TImageSize> size = PictureSizeFromHeader(path, decoderClass);
        if (size && int64_t{size->Width} * size->Height > MostPixelsTried)
            return false;
        return GiveRowSink(*graphic, nullptr);
    } catch (const Exception&) {
        return false;
    }
}

std::vector<std::string> FilesWhoseReaderHandsRowsOver()
{
    std::vector<std::string> files;
    for (const fs::path folder : {fs::path(ZV_TEST_DATA), fs::path(ZV_TEST_DATA) / ".." / "fuzz" / "corpus"})
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && ReaderHandsRowsOver(entry.path().string()))
                files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The file's first 60 %, as a download cut short leaves it.
std::string CutCopy(const std::string& path, const TTemporaryFolder& folder)
{
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    bytes.resize(bytes.size() * 6 / 10);
    const std::string cut = folder.File("cut" + fs::path(path).extension().string());
    WriteWholeFile(cut, bytes);
    return cut;
}

TEST(RowHandOver, GivesTheBytesOfThePictureLoadedWhole)
{
    const TTemporaryFolder folder;
    const std::vector<std::string> files = FilesWhoseReaderHandsRowsOver();
    ASSERT_GE(files.size(), 50u);
    int handedOver = 0;
    for (const std::string& file : files)
        for (const std::string& path : {file, CutCopy(file, folder)})
            for (const bool reduce : {false, true}) {
                SCOPED_TRACE(path == file ? file : file + ", cut");
                SCOPED_TRACE(reduce ? "reduced" : "own size");
                const TLoadResult whole = LoadWhole(path, reduce);
                for (const unsigned decodeHelpers : {0u, 1u}) {
                    SCOPED_TRACE(decodeHelpers == 0 ? "decoded on one thread" : "with a decoding helper");
                    const TLoadResult handed = LoadHandedOver(path, reduce, false, decodeHelpers);
                    EXPECT_EQ(handed.Error, whole.Error);
                    EXPECT_EQ(handed.Warnings, whole.Warnings);
                    EXPECT_TRUE(handed.Rows == whole.Rows);
                    handedOver += decodeHelpers == 0 && handed.HandedOver ? 1 : 0;
                }
                if (reduce)
                    continue;
                const TLoadResult encoded = LoadHandedOver(path, false, true);
                EXPECT_EQ(encoded.Error, whole.Error);
                EXPECT_EQ(encoded.Warnings, whole.Warnings);
                ASSERT_EQ(encoded.Encoded.size(), whole.Encoded.size());
                for (size_t i = 0; i < whole.Encoded.size(); ++i) {
                    SCOPED_TRACE(TargetFormatInfo(RowEncodedTargets[i]).Name);
                    EXPECT_TRUE(encoded.Encoded[i].Bytes == whole.Encoded[i].Bytes);
                    EXPECT_EQ(encoded.Encoded[i].PixelChecksum, whole.Encoded[i].PixelChecksum);
                }
            }
    // Interlaced files and those that fail early aside, most do.
    EXPECT_GE(handedOver, static_cast<int>(files.size()));
}

// Raw TGA files stored bottom-up are read from the end in pieces of about
// a megabyte: files of several pieces, with the rows of the last piece
// fewer, built here byte by byte (the 18-byte header, then the rows).
TEST(RowHandOver, BottomUpTargaFilesOfSeveralPiecesFromTheEnd)
{
    struct TCase {
        int Width, Height;
        uint8_t ImageType, Depth, Descriptor;
    } cases[] = {
        {800, 1000, 2, 24, 0x00},   // true colour, bottom-up: about 2.3 pieces
        {700, 900, 2, 32, 0x18},    // with alpha, right to left
        {3000, 777, 3, 8, 0x00},    // gray
        {900, 1200, 2, 24, 0x20},   // top-down: in the order stored
    };
    const TTemporaryFolder folder;
    for (const TCase& c : cases) {
        std::vector<uint8_t> file = {0, 0, c.ImageType, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     uint8_t(c.Width), uint8_t(c.Width >> 8), uint8_t(c.Height),
                                     uint8_t(c.Height >> 8), c.Depth, c.Descriptor};
        const size_t bytes = size_t(c.Width) * c.Height * (c.Depth / 8);
        for (size_t i = 0; i < bytes; ++i)
            file.push_back(uint8_t((i * 7 + i / 2999) % 251));
        const std::string path = folder.File("tall" + std::to_string(c.Width) + ".tga");
        WriteWholeFile(path, file);
        for (const bool reduce : {false, true}) {
            SCOPED_TRACE(path + (reduce ? ", reduced" : ""));
            const TLoadResult whole = LoadWhole(path, reduce);
            const TLoadResult handed = LoadHandedOver(path, reduce, false);
            ASSERT_TRUE(handed.HandedOver);
            EXPECT_EQ(handed.Error, whole.Error);
            EXPECT_EQ(handed.Warnings, whole.Warnings);
            EXPECT_TRUE(handed.Rows == whole.Rows);
        }
    }
}

}  // namespace
