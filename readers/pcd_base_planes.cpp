/*
 * Reads luma and two chroma planes from a stream in pairs of rows, as many as it holds. Chroma
 * arrives at half resolution, so UpsampleChroma must run on both chroma planes before Row returns
 * samples that match the luma.
 */
#include "readers/pcd_base_planes.h"

#include <algorithm>

#include "imaging/reader_base.h"
#include "platform/streams.h"

namespace {

constexpr int ChromaWidth = TPCDBasePlanes::Width / 2;
constexpr int RowPairBytes = 2 * TPCDBasePlanes::Width + 2 * ChromaWidth;

}  // namespace

TPCDBasePlanes::TPCDBasePlanes(TStream& stream, const std::function<void(int)>& rowPairRead)
{
    // A file cut short holds fewer pairs; the planes take only what it holds.
    const int64_t pairsHeld = std::max<int64_t>(stream.Remaining(), 0) / RowPairBytes;
    // Only whole pairs count: bytes for ten and a half pairs give 20 rows.
    FRowsHeld = static_cast<int>(std::min<int64_t>(pairsHeld, Height / 2) * 2);
    const size_t planeBytes = static_cast<size_t>(FRowsHeld) * Width;
    FLuma.resize(planeBytes);
    FChroma1.resize(planeBytes);
    FChroma2.resize(planeBytes);
    for (int n = 0; n < FRowsHeld; n += 2) {
        stream.ReadBuffer(RowOf(FLuma, n), Width);
        stream.ReadBuffer(RowOf(FLuma, n + 1), Width);
        // Luma rows 6 and 7 share chroma row 3.
        stream.ReadBuffer(RowOf(FChroma1, n / 2), ChromaWidth);
        stream.ReadBuffer(RowOf(FChroma2, n / 2), ChromaWidth);
        rowPairRead(n);
    }
}

void TPCDBasePlanes::UpsampleChroma(int plane)
{
    std::vector<uint8_t>& chroma = plane == 1 ? FChroma1 : FChroma2;
    // Works within the plane, which the constructor already sized for full resolution.
    DOzeriduZoDezazov::UpsampleChroma2x(ChromaWidth, FRowsHeld / 2, Width, chroma.data());
}

TPCDRow TPCDBasePlanes::Row(int y) const
{
    return {RowOf(FLuma, y), RowOf(FChroma1, y), RowOf(FChroma2, y)};
}
