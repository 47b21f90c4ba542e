#pragma once
// The chunks of a PNG object, written in list order after the signature.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "formats/png/png_types.h"

class TPNGObject;
class TStream;

// A chunk that writes the bytes it holds: PLTE, tRNS, IEND.
class TChunk {
public:
    TChunk(TPNGObject& owner, const char* type, std::vector<uint8_t> data = {});
    virtual ~TChunk() = default;
    TChunk(const TChunk&) = delete;
    TChunk& operator=(const TChunk&) = delete;

    TPNGObject& Owner() const { return FOwner; }

    // A copy that belongs to Owner.
    virtual std::unique_ptr<TChunk> Clone(TPNGObject& owner) const;
    virtual void SaveToStream(TStream& stream);

private:
    TPNGObject& FOwner;
    std::string FType;
    std::vector<uint8_t> FData;
};

// The header, and the image raster that the IDAT chunk encodes.
class TChunkIHDR : public TChunk {
public:
    // Truecolour with 8 bits per sample for bitmaps of 15 bits per pixel and
    // more (with alpha for a bitmap that has alpha), else a palette image
    // with the bitmap's bit depth.
    TChunkIHDR(TPNGObject& owner, const TBitmap& bitmap);

    std::unique_ptr<TChunk> Clone(TPNGObject& owner) const override;
    void SaveToStream(TStream& stream) override;

    int Width() const { return FRaster.Width(); }
    int Height() const { return FRaster.Height(); }
    uint8_t BitDepth() const { return FBitDepth; }
    bool HasPalette() const { return FColorType == PNGColorTypePalette; }
    bool HasAlpha() const { return FColorType == PNGColorTypeTruecolorAlpha; }
    // Truecolour: blue, green, red (and alpha) rows bottom-up; palette:
    // packed indexes.
    const TBitmap& Raster() const { return FRaster; }

    size_t BitsPerPixel() const;
    // Bytes of one unfiltered PNG row of the given number of pixels.
    size_t RowBytes(int pixels) const;
    // Bytes of a complete pixel, at least 1: the distance of the Sub filter.
    size_t FilterDistance() const;
    // Row y (0 is the top) as PNG samples: red, green, blue (each through
    // Gamma) and alpha for truecolour; palette indexes as they are packed.
    void ReadRawRow(int y, const TGammaTable& gamma, uint8_t* out) const;

private:
    explicit TChunkIHDR(TPNGObject& owner);

    TBitmap FRaster;
    uint8_t FBitDepth = 8;
    uint8_t FColorType = PNGColorTypeTruecolor;
};

// Encodes the header's raster into one zlib stream, written as consecutive
// IDAT chunks.
class TChunkIDAT : public TChunk {
public:
    explicit TChunkIDAT(TPNGObject& owner);

    std::unique_ptr<TChunk> Clone(TPNGObject& owner) const override;
    void SaveToStream(TStream& stream) override;
};

// Pixels of blue, green, red (and alpha) as PNG truecolour samples: red,
// green, blue (each through Gamma) and alpha.
void PNGSamplesOf(const uint8_t* bgr, int pixels, bool alpha, const TGammaTable& gamma, uint8_t* out);

std::unique_ptr<TChunk> MakePaletteChunk(TPNGObject& owner, const TChunkIHDR& header);
// Makes the entries or the colour equal to Transparent fully transparent.
std::unique_ptr<TChunk> MakeTransparencyChunk(TPNGObject& owner, const TChunkIHDR& header, TColor transparent);
std::unique_ptr<TChunk> MakeEndChunk(TPNGObject& owner);
