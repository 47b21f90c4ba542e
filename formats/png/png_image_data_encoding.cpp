/*
 * Turns the raster of a TPNGObject into filtered, deflated rows. WritePNGImageData runs a
 * TImageDataEncoder over the whole image or over the Adam7 passes; it reads each row from the
 * header, thins it to the pixels of the pass where needed and hands it to TPNGImageDataWriter. The
 * writer filters the row and passes the result to its TIDATStream. StartRows has to come before
 * the first WriteRow and again for each pass, while Finish ends the one zlib stream that the
 * passes share.
 */
#include "formats/png/png_image_data_encoding.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/pixel_formats.h"
#include "formats/png/png_chunk_writing.h"
#include "formats/png/png_object.h"

namespace {

// The part of the image one interlace pass covers: every StepX-th pixel from
// FirstX in every StepY-th row from FirstY.
struct TInterlacePass {
    int FirstX, FirstY, StepX, StepY;

    // Rounds up, so a last partial step still counts: for width 7, the pass with FirstX 2 and
    // StepX 4 gives (7 - 2 + 3) / 4 = 2, the columns 2 and 6. The guard keeps a width at or below
    // FirstX from giving a wrong or negative count.
    int Columns(int width) const { return width > FirstX ? (width - FirstX + StepX - 1) / StepX : 0; }
    int Rows(int height) const { return height > FirstY ? (height - FirstY + StepY - 1) / StepY : 0; }
};

constexpr TInterlacePass WholeImage{0, 0, 1, 1};
constexpr std::array<TInterlacePass, 7> Adam7Passes = {{
    {0, 0, 8, 8},
    {4, 0, 8, 8},
    {0, 4, 4, 8},
    {2, 0, 4, 4},
    {0, 2, 2, 4},
    {1, 0, 2, 2},
    {0, 1, 1, 2},
}};

// Copies Count pixels, every Step-th from First, out of a raw row into a
// packed row of their own.
void GatherPixels(const uint8_t* row, size_t bitsPerPixel, int first, int step, int count, uint8_t* out)
{
    // Pixels of whole bytes are copied as they are; narrower ones have to be moved bit group by
    // bit group.
    if (bitsPerPixel >= 8) {
        const size_t bytes = bitsPerPixel / 8;
        for (int i = 0; i < count; ++i)
            std::copy_n(row + static_cast<size_t>(first + i * step) * bytes, bytes, out + i * bytes);
        return;
    }
    const int bits = static_cast<int>(bitsPerPixel);
    // The output row is reused, so it is cleared first and the padding bits after the last pixel
    // stay 0. Five 1-bit pixels take (5 + 7) / 8 = 1 byte.
    std::fill_n(out, (static_cast<size_t>(count) * bitsPerPixel + 7) / 8, 0);
    for (int i = 0; i < count; ++i)
        SetPackedIndex(out, i, bits, GetPackedIndex(row, first + i * step, bits));
}

class TImageDataEncoder {
public:
    // The owner serves as the write settings too. It must have a header chunk and outlive the
    // encoder, which keeps references to both.
    TImageDataEncoder(const TPNGObject& owner, TStream& stream)
        : FOwner(owner), FHeader(owner.Header()), FWriter(stream, owner, FHeader.FilterDistance()),
          FImageRow(FHeader.RowBytes(FHeader.Width())), FPassRow(FImageRow.size())
    {
    }

    void Encode()
    {
        if (FOwner.InterlaceKind == ikAdam7)
            for (const TInterlacePass& pass : Adam7Passes)
                EncodePass(pass);
        else
            EncodePass(WholeImage);
        FWriter.Finish();
    }

private:
    void EncodePass(const TInterlacePass& pass)
    {
        const int columns = pass.Columns(FHeader.Width());
        const int rows = pass.Rows(FHeader.Height());
        if (columns == 0 || rows == 0)
            return;  // an empty pass has no rows at all, not even filter bytes
        // Restarts the filters for each pass, so its first row is not predicted from a row of the
        // pass before.
        FWriter.StartRows(FHeader.RowBytes(columns));
        for (int r = 0; r < rows; ++r) {
            FHeader.ReadRawRow(pass.FirstY + r * pass.StepY, FOwner.EncodingGamma(), FImageRow.data());
            const uint8_t* raw = FImageRow.data();
            // The whole image and the last Adam7 pass take each pixel from column 0 on, so their
            // rows need no gathering.
            if (pass.StepX > 1) {
                GatherPixels(raw, FHeader.BitsPerPixel(), pass.FirstX, pass.StepX, columns, FPassRow.data());
                raw = FPassRow.data();
            }
            FWriter.WriteRow(raw);
        }
    }

    const TPNGObject& FOwner;
    const TChunkIHDR& FHeader;
    // FHeader is declared before the writer and the row buffers because their initialisers read
    // it.
    TPNGImageDataWriter FWriter;
    std::vector<uint8_t> FImageRow;
    // As long as a full row, which is enough for any pass.
    std::vector<uint8_t> FPassRow;
};

}  // namespace

// The settings are read here once; changing them later does not affect this writer.
TPNGImageDataWriter::TPNGImageDataWriter(TStream& stream, const TPNGWriteSettings& settings, size_t filterDistance)
    : FStream(stream, settings.DeflateLevel, settings.IdatChunkSize), FFilters(settings.RowFilters),
      FFilterDistance(filterDistance)
{
}

void TPNGImageDataWriter::StartRows(size_t rowBytes)
{
    FRowBytes = rowBytes;
    // A new chooser brings a zeroed previous row and buffers of the new row size.
    FChooser.emplace(FFilters, FFilterDistance, rowBytes);
}

void TPNGImageDataWriter::WriteRow(const uint8_t* raw)
{
    // The filtered bytes lie in the chooser's buffers, so they are written out before the next
    // call to Filter.
    const TFilteredRow filtered = FChooser->Filter(raw);
    FStream.Write(&filtered.FilterType, 1);
    FStream.Write(filtered.Bytes, FRowBytes);
}

void TPNGImageDataWriter::Finish()
{
    FStream.Finish();
}

void WritePNGImageData(const TPNGObject& owner, TStream& stream)
{
    TImageDataEncoder(owner, stream).Encode();
}
