/*
 * Turns the job's bitmap into a file of the target format, along one of two routes. The
 * whole-bitmap route picks a function from the Writers table and streams into a file or into
 * memory; the row route starts with RowEncoderFor, whose encoder returns finished bytes that
 * WriteEncodedOutput stores. Metadata is embedded into finished bytes, so an output that carries
 * it is first encoded in memory on either route. The row encoders of lossless formats also sum up
 * the pixels they show, for the later read-back check.
 */
#include "app/output_writers.h"

#include <array>

#include "app/metadata_embedding.h"
#include "app/output_verification.h"
#include "app/picture_metadata.h"
#include "app/safe_save.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "formats/bitmap/bitmap_row_writer.h"
#include "formats/gif/gif_image.h"
#include "formats/gif/gif_row_compressor.h"
#include "formats/jpeg/jpeg_compression.h"
#include "formats/jpeg/jpeg_image.h"
#include "formats/png/png_object.h"
#include "formats/png/png_row_compressor.h"
#include "formats/avif/avif_writer.h"
#include "formats/webp/webp_writer.h"

namespace {

constexpr const char* SMetadataNotWritten = "The metadata cannot be written into the %s output, which goes without it: %s";

using TWriteFunction = void (*)(TBitmap& bitmap, const TEncoderSettings& settings, TStream& stream);

constexpr int DefaultJPEGQuality = 90;
constexpr int DefaultWebPQuality = 90;
constexpr int DefaultAvifQuality = 60;

int QualityOr(const TEncoderSettings& settings, int formatDefault)
{
    // Zero stands for "not set": a Quality of 80 is used as it is, while 0 gives the format's
    // default, 90 for JPEG.
    return settings.Quality != 0 ? settings.Quality : formatDefault;
}

void WriteBitmap(TBitmap& bitmap, const TEncoderSettings&, TStream& stream)
{
    bitmap.SaveToStream(stream);
}

void WriteGIF(TBitmap& bitmap, const TEncoderSettings& settings, TStream& stream)
{
    GIFFrameOf(bitmap, settings)->SaveToStream(stream);
}

void WriteJPEG(TBitmap& bitmap, const TEncoderSettings& settings, TStream& stream)
{
    TJPEGImage writer;
    writer.CompressionQuality = QualityOr(settings, DefaultJPEGQuality);
    writer.Assign(bitmap);
    writer.SaveToStream(stream);
}

void WritePNG(TBitmap& bitmap, const TEncoderSettings&, TStream& stream)
{
    TPNGObject writer;
    writer.Assign(bitmap);
    writer.SaveToStream(stream);
}

void WriteWebPOutput(TBitmap& bitmap, const TEncoderSettings& settings, TStream& stream)
{
    WriteWebP(bitmap, {QualityOr(settings, DefaultWebPQuality), settings.Lossless}, stream);
}

void WriteAvifOutput(TBitmap& bitmap, const TEncoderSettings& settings, TStream& stream)
{
    TAvifSettings avif;
    avif.Quality = QualityOr(settings, DefaultAvifQuality);
    // A negative Speed leaves the default of TAvifSettings in place; 0 is a speed of its own and
    // is passed on.
    if (settings.Speed >= 0)
        avif.Speed = settings.Speed;
    WriteAvif(bitmap, avif, stream);
}

class TJPEGRowEncoder final : public TRowEncoder {
public:
    TJPEGRowEncoder(TImageSize size, int quality) : FCompressor(size.Width, size.Height, quality) {}
    void WriteRow(const uint8_t* bgr) override { FCompressor.WriteRow(bgr); }
    // Lossy: proven by its size alone.
    TEncodedOutput Finish() override { return {FCompressor.Finish(), std::nullopt}; }

private:
    TJPEGRowCompressor FCompressor;
};

// A lossless file that shows the rows as they came.
template <class TWriter>
class TExactRowEncoder final : public TRowEncoder {
public:
    explicit TExactRowEncoder(TImageSize size) : FWriter(size.Width, size.Height), FWidth(size.Width) {}
    void WriteRow(const uint8_t* bgr) override
    {
        FWriter.WriteRow(bgr);
        // The checksum is of the incoming row, which holds only because the writer stores it
        // unchanged; a writer that alters colours needs an encoder like TGIFRowEncoder.
        FChecksum.Add(bgr, FWidth);
    }
    TEncodedOutput Finish() override { return {FWriter.Finish(), FChecksum.Value()}; }

private:
    TWriter FWriter;
    int FWidth;
    TRowChecksum FChecksum;
};

// A GIF file shows the rows reduced to its palette.
class TGIFRowEncoder final : public TRowEncoder {
public:
    explicit TGIFRowEncoder(TImageSize size) : FCompressor(size.Width, size.Height), FWidth(size.Width) {}
    // WriteRow returns the row in the colours the file will show, and that row is summed up, not
    // the incoming one. A reader of the file sees the reduced colours, so the incoming row's
    // checksum would not match.
    void WriteRow(const uint8_t* bgr) override { FChecksum.Add(FCompressor.WriteRow(bgr), FWidth); }
    TEncodedOutput Finish() override { return {FCompressor.Finish(), FChecksum.Value()}; }

private:
    TGIFRowCompressor FCompressor;
    int FWidth;
    TRowChecksum FChecksum;
};

// Only the fixed palette maps each pixel on its own, and a picture too large
// for a GIF file fails as the whole picture's writer fails it.
bool GIFGoesRowByRow(const TEncoderSettings& settings, TImageSize size)
{
    // When this is false RowEncoderFor returns null, TOutputRows collects the rows in a bitmap,
    // and WriteGIF handles it, including the failure for a side above GIFMaxDimension.
    return !settings.AdaptiveGifPalette && size.Width <= GIFMaxDimension && size.Height <= GIFMaxDimension;
}

// By target format.
constexpr std::array<TWriteFunction, TargetFormats.size()> Writers = {
    WriteBitmap, WriteGIF, WriteJPEG, WritePNG, WriteWebPOutput, WriteAvifOutput};

}  // namespace

std::unique_ptr<TGIFImage> GIFFrameOf(const TBitmap& bitmap, const TEncoderSettings& settings)
{
    auto image = std::make_unique<TGIFImage>();
    // The choices are set before Assign brings in the bitmap, so that they are in place for the
    // colour reduction. Without the adaptive palette the image keeps its own defaults.
    if (settings.AdaptiveGifPalette) {
        image->PaletteReduction = prAdaptive;
        image->ErrorDiffusion = edFloydSteinberg;
    }
    image->Assign(bitmap);
    return image;
}

void WriteOutput(TBitmap& bitmap, TTargetFormat format, const std::string& path, const TEncoderSettings& settings)
{
    // The format's number is the index, so Writers must keep the order of TTargetFormat.
    const TWriteFunction write = Writers[static_cast<size_t>(format)];
    SaveFileReplacing(path, [&](TStream& stream) { write(bitmap, settings, stream); });
}

void WriteOutput(TBitmap& bitmap, TTargetFormat format, TPendingFile& file, const TEncoderSettings& settings)
{
    const TWriteFunction write = Writers[static_cast<size_t>(format)];
    file.Write([&](TStream& stream) { write(bitmap, settings, stream); });
}

void WriteOutput(TBitmap& bitmap, TTargetFormat format, const TPictureMetadata& metadata, TPendingFile& file,
                 const TEncoderSettings& settings)
{
    // With nothing to embed, the writer streams straight into the pending file and no encoded copy
    // is held in memory.
    if (metadata.Empty() || !HoldsMetadata(format)) {
        WriteOutput(bitmap, format, file, settings);
        return;
    }
    // The bitmap's size goes along because EmbedMetadata is given the picture's dimensions beside
    // its bytes.
    WriteEncodedOutput(EncodeOutput(bitmap, format, settings), format, metadata, file,
                       {bitmap.Width(), bitmap.Height()});
}

std::vector<uint8_t> EncodeOutput(TBitmap& bitmap, TTargetFormat format, const TEncoderSettings& settings)
{
    // Uses the same table as WriteOutput, so both produce the same encoding.
    TMemoryStream bytes;
    Writers[static_cast<size_t>(format)](bitmap, settings, bytes);
    return bytes.TakeData();
}

std::unique_ptr<TRowEncoder> RowEncoderFor(TTargetFormat format, const TEncoderSettings& settings, TImageSize size)
{
    // The JPEG case applies the same default quality as WriteJPEG; if the two differed, the output
    // would depend on which route the picture took.
    switch (format) {
    case TTargetFormat::Bitmap: return std::make_unique<TExactRowEncoder<TBitmapRowWriter>>(size);
    case TTargetFormat::Gif: return GIFGoesRowByRow(settings, size) ? std::make_unique<TGIFRowEncoder>(size) : nullptr;
    case TTargetFormat::Jpeg: return std::make_unique<TJPEGRowEncoder>(size, QualityOr(settings, DefaultJPEGQuality));
    case TTargetFormat::Png: return std::make_unique<TExactRowEncoder<TPNGRowCompressor>>(size);
    default: return nullptr;
    }
}

void WriteEncodedOutput(std::vector<uint8_t> bytes, TTargetFormat format, const TPictureMetadata& metadata,
                        TPendingFile& file, TImageSize size)
{
    if (!metadata.Empty() && HoldsMetadata(format)) {
        try {
            // If embedding throws, the assignment does not take place and bytes still holds the
            // plain encoding, which is then written after the warning.
            bytes = EmbedMetadata(bytes, format, metadata, size.Width, size.Height);
        } catch (const std::exception& error) {
            ShowWarning(FormatMessage(SMetadataNotWritten, {TargetFormatInfo(format).Name, error.what()}));
        }
    }
    file.Write([&bytes](TStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); });
}
