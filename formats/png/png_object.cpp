/*
 * Holds a PNG picture as a list of chunks with the header first. Assign fills the list, either by
 * cloning the chunks of another PNG object or by building new ones from a bitmap, and SaveToStream
 * writes them out in list order. Size and drawing come from the header chunk, whose raster Draw
 * passes through the drawing gamma table. An empty list is an empty picture, so the methods that
 * need the header test for it first.
 */
#include "formats/png/png_object.h"

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "formats/png/png_chunk_stream.h"
#include "formats/png/png_chunk_writing.h"
#include "formats/writer_messages.h"

ZV_DEFINE_GRAPHIC_CLASS(TPNGObject, TGraphic, nullptr)

namespace {

// The header's raster, each sample through the drawing gamma table.
class TPNGPixels : public TPixelSource {
public:
    // Keeps references to the raster and the table, so both must last as long as the drawing call.
    TPNGPixels(const TBitmap& raster, const TGammaTable& gamma) : FRaster(raster), FGamma(gamma) {}
    int Width() const override { return FRaster.Width(); }
    int Height() const override { return FRaster.Height(); }
    void ReadRow(int y, TBGRA* row) const override
    {
        FRaster.ReadRowBGRA(y, row);
        // The table applies to the colours; coverage is not a colour and passes unchanged.
        for (int x = 0; x < Width(); ++x)
            row[x] = {FGamma[row[x].B], FGamma[row[x].G], FGamma[row[x].R], row[x].A};
    }

private:
    const TBitmap& FRaster;
    const TGammaTable& FGamma;
};

}  // namespace

// Constructor and destructor are defined here because the unique_ptr elements of FChunks need the
// complete TChunk, which the header only declares.
TPNGObject::TPNGObject() = default;
TPNGObject::~TPNGObject() = default;

const TChunkIHDR& TPNGObject::Header() const
{
    // The cast is unchecked and relies on the IHDR chunk being first: AssignBitmapHandle adds it
    // first, and Assign keeps the order of its source.
    return static_cast<const TChunkIHDR&>(*FChunks.front());
}

int TPNGObject::Width() const
{
    return FChunks.empty() ? 0 : Header().Width();
}

int TPNGObject::Height() const
{
    return FChunks.empty() ? 0 : Header().Height();
}

void TPNGObject::Assign(const TGraphic& source)
{
    if (&source == this)
        return;
    if (InheritsFrom(source.ClassType(), TPNGObject::StaticClass())) {
        // Clones are gathered in a list of their own, so the present chunks survive if a Clone
        // throws. Each clone is given this object, not the source, as its owner.
        TPNGList copies;
        for (const auto& chunk : static_cast<const TPNGObject&>(source).FChunks)
            copies.push_back(chunk->Clone(*this));
        FChunks = std::move(copies);
    } else if (InheritsFrom(source.ClassType(), TBitmap::StaticClass())) {
        const auto& bitmap = static_cast<const TBitmap&>(source);
        AssignBitmapHandle(bitmap, bitmap.Transparent(), bitmap.TransparentColor());
    } else {
        TGraphic::Assign(source);
    }
}

void TPNGObject::AssignBitmapHandle(const TBitmap& bitmap, bool transparent, TColor transparentColor)
{
    FChunks.clear();
    FDrawingGamma = FEncodingGamma = IdentityGammaTable();

    auto header = std::make_unique<TChunkIHDR>(*this, bitmap);
    // Stays valid after the move below, since moving the unique_ptr, or growing the list, leaves
    // the chunk itself where it is.
    const TChunkIHDR& headerRef = *header;
    FChunks.push_back(std::move(header));
    // The order of these additions is the order in the file, and PNG requires PLTE before tRNS and
    // both before IDAT.
    if (headerRef.HasPalette())
        FChunks.push_back(MakePaletteChunk(*this, headerRef));
    if (transparent)
        FChunks.push_back(MakeTransparencyChunk(*this, headerRef, transparentColor));
    FChunks.push_back(std::make_unique<TChunkIDAT>(*this));
    FChunks.push_back(MakeEndChunk(*this));
}

void TPNGObject::SaveToStream(TStream& stream)
{
    if (Empty())
        return;
    WritePNGSignature(stream);
    for (const auto& chunk : FChunks)
        chunk->SaveToStream(stream);
}

void TPNGObject::LoadFromStream(TStream&)
{
    throw EInvalidGraphic(SPNGNotReadable);
}

void TPNGObject::Draw(TCanvas& canvas, const TRect& rect) const
{
    // The temporary pixel source lives until DrawPixels returns.
    if (!Empty())
        canvas.DrawPixels(TPNGPixels(Header().Raster(), FDrawingGamma), rect);
}
