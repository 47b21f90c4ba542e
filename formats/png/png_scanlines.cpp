/*
 * Walks the image data of a PNG pass by pass, undoes each row's filter and hands the row to a
 * callback. An image without interlacing takes the same loop as a single pass. Rows have to be
 * handled in file order, since each is unfiltered against the one before it in its pass. If the
 * data ends early, the walk returns the pass and row it reached, from which RowTouched works out
 * which image rows received pixels.
 */
#include "formats/png/png_scanlines.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "formats/png/png_inflate_ahead.h"
#include "formats/png/png_unfilter.h"

namespace {

// Mask 0x88 of the third pass has bits 7 and 3 set, for columns 0 and 4 of every eight.
constexpr TPngPass kAdam7[] = {{0, 0, 8, 8, 0x80}, {4, 0, 8, 8, 0x08}, {0, 4, 4, 8, 0x88}, {2, 0, 4, 4, 0x22},
                               {0, 2, 2, 4, 0xAA}, {1, 0, 2, 2, 0x55}, {0, 1, 1, 2, 0xFF}};
constexpr TPngPass kWholeImage[] = {{0, 0, 1, 1, 0xFF}};

int PassExtent(int full, int start, int step)
{
    // Rounds up so that a partial last step counts: 10 pixels from start 4 in steps of 8 give (10
    // - 4 + 7) / 8 = 1, and 4 pixels give 0.
    return full > start ? (full - start + step - 1) / step : 0;
}

}  // namespace

std::span<const TPngPass> PngPasses(bool interlaced)
{
    if (interlaced)
        return kAdam7;
    return kWholeImage;
}

int PassWidth(const TPngPass& pass, int imageWidth)
{
    return PassExtent(imageWidth, pass.XStart, pass.XStep);
}

int PassHeight(const TPngPass& pass, int imageHeight)
{
    return PassExtent(imageHeight, pass.YStart, pass.YStep);
}

size_t PngRowBytes(const TPngHeader& header, int pixels)
{
    // Rounds up to whole bytes: 10 pixels of 1 bit take 2.
    return (static_cast<size_t>(pixels) * header.BitsPerPixel() + 7) / 8;
}

unsigned PngSample(const uint8_t* row, size_t index, int depth)
{
    if (depth == 16)
        return (unsigned{row[2 * index]} << 8) | row[2 * index + 1];
    if (depth == 8)
        return row[index];
    const size_t bit = index * static_cast<size_t>(depth);
    // Samples fill a byte from its high bit down: at depth 2, index 5 starts at bit 10, so byte 1
    // is shifted right by 8 - 2 - 2 = 4.
    const int shift = 8 - depth - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << depth) - 1);
}

bool TPngRowsRead::RowTouched(bool interlaced, int y, int imageWidth) const
{
    if (Complete)
        return true;
    const std::span<const TPngPass> passes = PngPasses(interlaced);
    for (size_t p = 0; p <= Pass && p < passes.size(); ++p) {
        const TPngPass& pass = passes[p];
        if (y < pass.YStart || (y - pass.YStart) % pass.YStep != 0 || PassWidth(pass, imageWidth) == 0)
            continue;
        // Passes before the stopping one arrived whole; of that pass, only the rows before PassRow
        // did.
        if (p < Pass || (y - pass.YStart) / pass.YStep < PassRow)
            return true;
    }
    return false;
}

TPngRowsRead ReadPngRows(const TPngHeader& header, TPngImageData& data,
                         const std::function<void(const TPngRow&)>& deliver, bool inflateAhead)
{
    // Pixels smaller than a byte are filtered against the previous byte, hence at least 1.
    const size_t distance = std::max(1, header.BitsPerPixel() / 8);
    const std::span<const TPngPass> passes = PngPasses(header.Interlaced);
    const size_t widest = PngRowBytes(header, header.Width);
    const std::vector<uint8_t> zeros(widest);
    std::optional<TPngInflateAhead> ahead;
    if (inflateAhead && !header.Interlaced)
        ahead.emplace(data, widest, header.Height);
    // Rows inflated here: two of the widest pass, taking turns. The filter
    // byte is read on its own, so that 16-bit samples start aligned.
    std::vector<uint8_t> rows[2];
    for (std::vector<uint8_t>& row : rows)
        row.resize(ahead ? 0 : widest);
    uint8_t filter = 0;
    for (size_t p = 0; p < passes.size(); ++p) {
        const TPngPass& pass = passes[p];
        const int width = PassWidth(pass, header.Width);
        const int height = PassHeight(pass, header.Height);
        // An empty pass has no filter bytes in the data either; reading any would eat into the
        // next pass.
        if (width == 0)
            continue;
        const size_t rowBytes = PngRowBytes(header, width);
        const uint8_t* prior = zeros.data();
        for (int passRow = 0; passRow < height; ++passRow) {
            // The two buffers alternate so that the prior row stays intact while this one is
            // unfiltered.
            uint8_t* row = rows[passRow % 2].data();
            if (ahead)
                row = ahead->Next(filter);
            else if (!data.Read(&filter, 1) || !data.Read(row, rowBytes))
                row = nullptr;
            if (!row)
                return {false, p, passRow};
            UnfilterPngRow(filter, row, prior, rowBytes, distance);
            deliver({pass, passRow, pass.YStart + passRow * pass.YStep, row, width});
            prior = row;
        }
    }
    return {};
}
