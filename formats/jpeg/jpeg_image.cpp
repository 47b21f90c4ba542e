/*
 * Keeps a JPEG picture in two forms that have to agree: the compressed bytes and the decoded
 * bitmap. An ordinary load fills both, assigning a bitmap leaves the bytes empty, and saving
 * compresses only when the bytes are empty, so a loaded picture is written back unchanged. Size
 * and drawing come from the bitmap alone.
 */
#include "formats/jpeg/jpeg_image.h"

#include "platform/bitmap.h"
#include "platform/streams.h"
#include "formats/jpeg/jpeg_compression.h"
#include "formats/jpeg/jpeg_decompression.h"

ZV_DEFINE_GRAPHIC_CLASS(TJPEGImage, TGraphic, nullptr)

TJPEGImage::TJPEGImage() : FBitmap(std::make_unique<TBitmap>()) {}
TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const
{
    return FBitmap->Width();
}

int TJPEGImage::Height() const
{
    return FBitmap->Height();
}

void TJPEGImage::Assign(const TGraphic& source)
{
    if (&source == this)
        return;
    if (InheritsFrom(source.ClassType(), TJPEGImage::StaticClass())) {
        const auto& image = static_cast<const TJPEGImage&>(source);
        FBitmap->Assign(*image.FBitmap);
        FData = image.FData;
    } else if (InheritsFrom(source.ClassType(), TBitmap::StaticClass())) {
        FBitmap->Assign(source);
        FBitmap->SetPixelFormat(pf24bit);
        // Bytes of the earlier picture left here would be saved in place of the new image.
        FData.clear();
    } else {
        TGraphic::Assign(source);
    }
}

void TJPEGImage::SaveToStream(TStream& stream)
{
    // While bytes are held, a changed CompressionQuality has no effect on what is written.
    if (FData.empty())
        FData = CompressJPEG(*FBitmap, CompressionQuality);
    if (!FData.empty())
        stream.WriteBuffer(FData.data(), FData.size());
}

void TJPEGImage::LoadFromStream(TStream& stream)
{
    if (RowSink) {
        // Decoding by rows reads past the header even when it declines, so the fallback has to
        // start from here again.
        const int64_t start = stream.Position();
        FData.clear();
        FBitmap = std::make_unique<TBitmap>();
        if (DecompressJPEGRows(stream, *RowSink, ReducedSizeFor))
            return;
        stream.SetPosition(start);
    }
    std::vector<uint8_t> data(static_cast<size_t>(stream.Remaining()));
    if (!data.empty())
        stream.ReadBuffer(data.data(), data.size());
    auto bitmap = std::make_unique<TBitmap>();
    DecompressJPEG(data.data(), data.size(), *bitmap, ReducedSizeFor);
    FData = std::move(data);
    FBitmap = std::move(bitmap);
}

bool TJPEGImage::GiveOpaquePixels(TBitmap& target)
{
    return FBitmap->GiveOpaquePixels(target);
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& rect) const
{
    FBitmap->Draw(canvas, rect);
}
