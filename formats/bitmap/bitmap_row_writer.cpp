#include "formats/bitmap/bitmap_row_writer.h"

#include <algorithm>
#include <utility>

#include "formats/bitmap/bitmap_file.h"
#include "platform/bitmap.h"

TBitmapRowWriter::TBitmapRowWriter(int width, int height)
    : FPixelBytes(static_cast<size_t>(width) * 3), FRowSize(RowSizeFor(pf24bit, width)),
      FRowsLeft(static_cast<size_t>(height))
{
    TBitmap::CheckSizeFits(width, height, pf24bit);
    FFile = BitmapFileHeaders(width, height, pf24bit, {});
    FHeadersSize = FFile.size();
    // The filler after each row's pixels stays zero.
    FFile.resize(FHeadersSize + FRowSize * FRowsLeft);
}

void TBitmapRowWriter::WriteRow(const uint8_t* bgr)
{
    // Rows beyond the picture's height have no place in the file.
    if (FRowsLeft == 0)
        return;
    --FRowsLeft;
    std::copy_n(bgr, FPixelBytes, FFile.begin() + static_cast<ptrdiff_t>(FHeadersSize + FRowsLeft * FRowSize));
}

std::vector<uint8_t> TBitmapRowWriter::Finish()
{
    return std::move(FFile);
}
