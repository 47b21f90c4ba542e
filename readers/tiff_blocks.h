#pragma once
// Where the blocks of a TIFF image lie: strips of whole rows or tiles, and
// with separate planes one series of blocks per sample.
#include <cstdint>
#include <vector>

#include "platform/geometry.h"

class TBlockLayout {
public:
    // Strip i holds RowCounts[i] rows, or as many as the last count says
    // when fewer counts are given (0 or an empty list: the whole height).
    static TBlockLayout Strips(int32_t width, int32_t height, const std::vector<uint32_t>& rowCounts,
                               uint32_t planes);
    static TBlockLayout Tiles(int32_t width, int32_t height, uint32_t tileWidth, uint32_t tileHeight,
                              uint32_t planes);

    uint32_t BlocksPerPlane() const { return uint32_t(FAreas.size()); }
    uint32_t Planes() const { return FPlanes; }
    // The part of the image that block Index of each plane covers.
    const TRect& Area(uint32_t index) const { return FAreas[index]; }
    // The size of a decoded block: a tile is decoded whole, beyond the
    // image's edges too; a strip holds the rows of its area.
    uint32_t DecodedWidth() const { return FDecodedWidth; }
    uint32_t DecodedRows(uint32_t index) const { return FTiled ? FDecodedHeight : uint32_t(FAreas[index].Height()); }
    // The rows a strip is said to hold (its last one may hold fewer).
    uint32_t NominalRows(uint32_t index) const { return FNominalRows[index]; }
    bool Tiled() const { return FTiled; }

private:
    std::vector<TRect> FAreas;
    std::vector<uint32_t> FNominalRows;
    uint32_t FPlanes = 1;
    uint32_t FDecodedWidth = 0;
    uint32_t FDecodedHeight = 0;
    bool FTiled = false;
};
