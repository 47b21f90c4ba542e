/*
 * Decodes an output's bytes again and compares the result with what the caller recorded when
 * writing. WrittenPixelsChecksum gives the expected checksum from the bitmap, and
 * CheckWrittenOutput computes the actual one, from rows where the reader hands them over and from
 * the loaded picture otherwise. Both sides run through TRowChecksum over 24-bit pixels on white,
 * which is what makes the two values comparable. Any change to how one side draws or reduces
 * colours must be made on the other too.
 */
#include "app/output_verification.h"

#include <zlib.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "app/output_writers.h"
#include "app/picture_loading.h"
#include "imaging/row_sink.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "formats/png/png_graphic.h"
#include "formats/gif/gif_image.h"
#include "formats/jpeg/jpeg_image.h"
#include "readers/heif_graphic.h"
#include "readers/webp_graphic.h"

namespace {

using TReaderFactory = std::unique_ptr<TGraphic> (*)();

template <class TReader>
std::unique_ptr<TGraphic> Make()
{
    return std::make_unique<TReader>();
}

// By target format: the reader that reads the output back.
constexpr std::array<TReaderFactory, TargetFormats.size()> Readers = {
    Make<TBitmap>, Make<TGIFImage>, Make<TJPEGImage>, Make<TPNGGraphic>, Make<TWebPGraphic>, Make<TAVIFGraphic>};

// The size and checksum of a picture read back, from the rows a reader
// hands over, or from the picture it loaded whole.
class TCheckedRows final : public TRowSink {
public:
    void StartRows(TImageSize size) override
    {
        // The only sign that the reader used the sink; without it, size and checksum are taken
        // from the picture.
        FStarted = true;
        FSize = size;
    }
    void TakeRow(const uint8_t* bgr) override { FChecksum.Add(bgr, FSize.Width); }

    bool Started() const { return FStarted; }
    TImageSize Size() const { return FSize; }
    uint32_t Checksum() const { return FChecksum.Value(); }

private:
    bool FStarted = false;
    TImageSize FSize;
    TRowChecksum FChecksum;
};

uint32_t ChecksumOf(const TGraphic& picture, const TCheckedRows& rows)
{
    // Once rows were handed over their running checksum is already complete, and the picture need
    // not hold any pixels to draw.
    if (rows.Started())
        return rows.Checksum();
    TBitmap pixels;
    DrawOnWhite(picture, pixels);
    return PixelChecksum(pixels);
}

// Lossy outputs are proven by their size alone.
bool WritesExactPixels(TTargetFormat format, const TEncoderSettings& settings)
{
    // A format not named here counts as exact, so a new lossy one needs its own case or its
    // outputs would be compared pixel by pixel.
    switch (format) {
    case TTargetFormat::Jpeg:
    case TTargetFormat::Avif: return false;
    case TTargetFormat::WebP: return settings.Lossless;
    default: return true;
    }
}

}  // namespace

bool DrawOnWhite(const TGraphic& graphic, TBitmap& output)
{
    // The bitmap's new pixels are white.
    output.SetPixelFormat(pf24bit);
    output.SetSize(graphic.Width(), graphic.Height());
    output.Canvas().Draw(0, 0, graphic);
    return output.Canvas().ShowedThrough();
}

void DrawKeepingAlpha(const TGraphic& graphic, TBitmap& output)
{
    output.ReleaseImage();
    output.SetPixelFormat(pf32bit);
    output.SetAlphaFormat(afDefined);
    output.SetSize(graphic.Width(), graphic.Height());
    // Comes after SetSize, which makes the pixels, and before Draw, so that places the picture
    // leaves uncovered stay transparent.
    output.ClearToTransparent();
    output.Canvas().Draw(0, 0, graphic);
}

// Reads three bytes per pixel, so a 32-bit bitmap has to be drawn to 24 bits first, as
// WrittenPixelsChecksum does.
uint32_t PixelChecksum(const TBitmap& bitmap)
{
    TRowChecksum checksum;
    for (int y = 0; y < bitmap.Height(); ++y)
        checksum.Add(bitmap.ScanLine(y), bitmap.Width());
    return checksum.Value();
}

void TRowChecksum::Add(const uint8_t* bgr, int width)
{
    // The CRC continues from the rows before, so rows added one by one give the value of all their
    // bytes joined. Only width * 3 bytes count, 15 for a width of 5, which keeps any padding at
    // the end of a scan line out.
    FValue = static_cast<uint32_t>(crc32_z(FValue, bgr, static_cast<size_t>(width) * 3));
}

std::optional<uint32_t> WrittenPixelsChecksum(TBitmap& bitmap, TTargetFormat format,
                                              const TEncoderSettings& settings)
{
    if (!WritesExactPixels(format, settings))
        return std::nullopt;
    TBitmap shown;
    if (format == TTargetFormat::Gif) {
        // The colour reduction gives the same result every time.
        DrawOnWhite(*GIFFrameOf(bitmap, settings), shown);
        // GIFFrameOf is also what WriteGIF saves, so the checksum is of the reduced colours and
        // not of the bitmap's own.
        return PixelChecksum(shown);
    }
    // The read-back is compared as it shows on white.
    if (bitmap.HasAlpha()) {
        DrawOnWhite(bitmap, shown);
        return PixelChecksum(shown);
    }
    return PixelChecksum(bitmap);
}

std::optional<std::string> CheckWrittenOutput(std::vector<uint8_t> output, TTargetFormat format,
                                              const TWrittenPicture& written)
{
    // The format's number is the index, so Readers must keep the order of TTargetFormat.
    const std::unique_ptr<TGraphic> picture = Readers[static_cast<size_t>(format)]();
    // Readers that hand rows over give the size and the checksum without
    // holding the picture.
    TCheckedRows rows;
    // The result is not needed: a reader that takes no sink loads the picture whole and
    // rows.Started() stays false.
    GiveRowSink(*picture, &rows);
    // Must exist before loading starts, so that warnings raised while decoding are collected here
    // and fail the check below.
    TWarningLog warnings(TWarningLog::HoldBack);
    try {
        TMemoryStream stream(std::move(output));
        picture->LoadFromStream(stream);
    } catch (const Exception& error) {
        return "it cannot be read: " + error.Message();
    }
    if (!warnings.Texts().empty())
        return "it reads with a warning: " + warnings.Texts().front();
    const bool turned = written.Orientation != TOrientation::AsStored && TurnedUprightByDecoder(*picture);
    // A picture written as 400 x 300 with an orientation that swaps sides is expected back as 300
    // x 400 from a reader that turns it, and as 400 x 300 from one that does not.
    const bool swapped = turned && SwapsSides(written.Orientation);
    const int width = swapped ? written.Height : written.Width;
    const int height = swapped ? written.Width : written.Height;
    const TImageSize size = rows.Started() ? rows.Size() : TImageSize{picture->Width(), picture->Height()};
    if (size.Width != width || size.Height != height)
        return "it reads as " + std::to_string(size.Width) + " x " + std::to_string(size.Height) + " pixels, not " +
               std::to_string(width) + " x " + std::to_string(height);
    // Turned pixels are not the ones written.
    if (!written.PixelChecksum || turned)
        return std::nullopt;
    if (ChecksumOf(*picture, rows) != *written.PixelChecksum)
        return std::string("its pixels differ from those written");
    return std::nullopt;
}
