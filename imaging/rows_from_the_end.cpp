/*
 * Walks a block of equally long rows from its last to its first, seeking to each piece and handing
 * its rows over from one reused buffer. Bytes given to the callback therefore hold only until the
 * next piece is read.
 */
#include "imaging/rows_from_the_end.h"

#include <algorithm>
#include <vector>

#include "platform/streams.h"

namespace {

constexpr size_t PieceBytes = size_t{1} << 20;

}  // namespace

void ReadStoredRowsFromTheEnd(TStream& stream, size_t rowBytes, int rows,
                              const std::function<void(int storedRow, uint8_t* bytes)>& take)
{
    if (rows <= 0)
        return;
    // Rows of no bytes (a depth a reader does not decode) still each go over.
    const int pieceRows = rowBytes == 0 ? rows
                                        : static_cast<int>(std::clamp<size_t>(PieceBytes / rowBytes, 1,
                                                                              static_cast<size_t>(rows)));
    const int64_t pixelData = stream.Position();
    std::vector<uint8_t> piece(std::max<size_t>(rowBytes * static_cast<size_t>(pieceRows), 1));
    for (int end = rows; end > 0;) {
        // With rows of 3000 bytes a piece holds 349, so 1000 rows are read as 651 to 999, 302 to
        // 650, then the remaining 0 to 301.
        const int first = std::max(end - pieceRows, 0);
        stream.SetPosition(pixelData + static_cast<int64_t>(first) * static_cast<int64_t>(rowBytes));
        stream.ReadBuffer(piece.data(), rowBytes * static_cast<size_t>(end - first));
        for (int row = end - 1; row >= first; --row)
            take(row, piece.data() + rowBytes * static_cast<size_t>(row - first));
        end = first;
    }
}
