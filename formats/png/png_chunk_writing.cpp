/*
 * Builds PNG chunks from a bitmap and writes them out. TChunkIHDR holds the pixels as well as the
 * format, and the palette and transparency chunks are derived from it; TChunkIDAT keeps no bytes
 * and has the image data encoded from its owner when it is saved. Every chunk refers to its owner,
 * so copying an image means cloning its chunks for the new one.
 */
#include "formats/png/png_chunk_writing.h"

#include <algorithm>

#include "platform/streams.h"
#include "formats/png/png_chunk_stream.h"
#include "formats/png/png_image_data_encoding.h"
#include "formats/png/png_object.h"

TChunk::TChunk(TPNGObject& owner, const char* type, std::vector<uint8_t> data)
    : FOwner(owner), FType(type, 4), FData(std::move(data))
{
}

std::unique_ptr<TChunk> TChunk::Clone(TPNGObject& owner) const
{
    return std::make_unique<TChunk>(owner, FType.c_str(), FData);
}

void TChunk::SaveToStream(TStream& stream)
{
    WritePNGChunk(stream, FType.c_str(), FData.data(), FData.size());
}

TChunkIHDR::TChunkIHDR(TPNGObject& owner) : TChunk(owner, "IHDR") {}

// Copies the bitmap and chooses the colour type from its pixel format. Indexed formats keep their
// depth, and the raster is converted only in the last case.
TChunkIHDR::TChunkIHDR(TPNGObject& owner, const TBitmap& bitmap) : TChunkIHDR(owner)
{
    FRaster.Assign(bitmap);
    if (IsIndexed(bitmap.PixelFormat())) {
        FColorType = PNGColorTypePalette;
        // The leading :: is needed because the member BitsPerPixel hides the global function.
        FBitDepth = static_cast<uint8_t>(::BitsPerPixel(bitmap.PixelFormat()));
    } else if (bitmap.HasAlpha()) {
        FColorType = PNGColorTypeTruecolorAlpha;
    } else {
        // A palette image cannot hold 15 or 16 bits; all of these keep their
        // colours as 8-bit truecolour.
        FRaster.SetPixelFormat(pf24bit);
    }
}

std::unique_ptr<TChunk> TChunkIHDR::Clone(TPNGObject& owner) const
{
    std::unique_ptr<TChunkIHDR> copy(new TChunkIHDR(owner));
    copy->FRaster.Assign(FRaster);
    copy->FBitDepth = FBitDepth;
    copy->FColorType = FColorType;
    return copy;
}

void TChunkIHDR::SaveToStream(TStream& stream)
{
    // The interlace kind is read from the owner at the moment of saving, so a clone follows its
    // new owner.
    WritePNGHeaderChunk(stream, {static_cast<uint32_t>(Width()), static_cast<uint32_t>(Height()), FBitDepth,
                                 FColorType, Owner().InterlaceKind});
}

size_t TChunkIHDR::BitsPerPixel() const
{
    return HasPalette() ? FBitDepth : size_t{HasAlpha() ? 4u : 3u} * FBitDepth;
}

size_t TChunkIHDR::RowBytes(int pixels) const
{
    // Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
    return (static_cast<size_t>(pixels) * BitsPerPixel() + 7) / 8;
}

size_t TChunkIHDR::FilterDistance() const
{
    // PNG filters compare with the byte one pixel back, and for pixels smaller than a byte that is
    // the previous byte: 24 bits give 3, 4 bits give 0, raised to 1.
    return std::max<size_t>(BitsPerPixel() / 8, 1);
}

void TChunkIHDR::ReadRawRow(int y, const TGammaTable& gamma, uint8_t* out) const
{
    const uint8_t* row = FRaster.ScanLine(y);
    // Palette rows hold indices, not colours, so they are copied without gamma.
    if (HasPalette()) {
        std::copy(row, row + RowBytes(Width()), out);
        return;
    }
    PNGSamplesOf(row, Width(), HasAlpha(), gamma, out);
}

// Swaps blue and red and applies gamma to the colours but not to alpha. The buffers must not be
// the same, since out[0] is written before bgr[0] is read.
void PNGSamplesOf(const uint8_t* bgr, int pixels, bool alpha, const TGammaTable& gamma, uint8_t* out)
{
    const size_t pixelBytes = alpha ? 4 : 3;
    for (int x = 0; x < pixels; ++x, bgr += pixelBytes, out += pixelBytes) {
        out[0] = gamma[bgr[2]];
        out[1] = gamma[bgr[1]];
        out[2] = gamma[bgr[0]];
        if (alpha)
            out[3] = bgr[3];
    }
}

TChunkIDAT::TChunkIDAT(TPNGObject& owner) : TChunk(owner, "IDAT") {}

std::unique_ptr<TChunk> TChunkIDAT::Clone(TPNGObject& owner) const
{
    return std::make_unique<TChunkIDAT>(owner);
}

void TChunkIDAT::SaveToStream(TStream& stream)
{
    WritePNGImageData(Owner(), stream);
}

std::unique_ptr<TChunk> MakePaletteChunk(TPNGObject& owner, const TChunkIHDR& header)
{
    const TPalette& palette = header.Raster().Palette();
    // The palette is as long as the bit depth can index: 4 bits give 16 entries and 48 bytes.
    // Bitmap entries beyond that are left out.
    const size_t entries = size_t{1} << header.BitDepth();
    std::vector<uint8_t> data(entries * 3, 0);  // entries the bitmap lacks are black
    for (size_t i = 0; i < std::min(entries, palette.size()); ++i) {
        data[3 * i] = palette[i].Red;
        data[3 * i + 1] = palette[i].Green;
        data[3 * i + 2] = palette[i].Blue;
    }
    return std::make_unique<TChunk>(owner, "PLTE", std::move(data));
}

std::unique_ptr<TChunk> MakeTransparencyChunk(TPNGObject& owner, const TChunkIHDR& header, TColor transparent)
{
    std::vector<uint8_t> data;
    if (header.HasPalette()) {
        // One alpha value per palette entry.
        const TPalette& palette = header.Raster().Palette();
        data.assign(size_t{1} << header.BitDepth(), 255);
        // Every entry with the transparent colour becomes transparent, duplicates included; if
        // none matches, all stay opaque.
        for (size_t i = 0; i < std::min(data.size(), palette.size()); ++i)
            if (RGBColor(palette[i].Red, palette[i].Green, palette[i].Blue) == transparent)
                data[i] = 0;
    } else {
        // The one transparent colour as three 16-bit samples.
        data = {0, RedOf(transparent), 0, GreenOf(transparent), 0, BlueOf(transparent)};
    }
    return std::make_unique<TChunk>(owner, "tRNS", std::move(data));
}

std::unique_ptr<TChunk> MakeEndChunk(TPNGObject& owner)
{
    return std::make_unique<TChunk>(owner, "IEND");
}
