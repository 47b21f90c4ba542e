/*
 * Cuts an image into the rectangles its strips or tiles cover, from top to bottom and for tiles
 * left to right within that. Areas are clipped to the image, nominal row counts are not.
 */
#include "readers/tiff_blocks.h"

#include <algorithm>

TBlockLayout TBlockLayout::Strips(int32_t width, int32_t height, const std::vector<uint32_t>& rowCounts,
                                  uint32_t planes)
{
    TBlockLayout layout;
    layout.FPlanes = planes;
    layout.FDecodedWidth = uint32_t(width);
    for (int64_t top = 0; top < height;) {
        const size_t index = layout.FAreas.size();
        // The last count repeats: height 100 with the one count 40 gives strips at 0, 40 and 80,
        // the last with 20 rows but 40 nominal ones.
        uint32_t rows = rowCounts.empty() ? 0 : rowCounts[std::min(index, rowCounts.size() - 1)];
        // A count of 0 would leave top where it is, and the loop would not end.
        if (rows == 0)
            rows = uint32_t(height);
        const int64_t bottom = std::min<int64_t>(top + rows, height);
        layout.FAreas.push_back({0, int(top), width, int(bottom)});
        layout.FNominalRows.push_back(rows);
        top = bottom;
    }
    return layout;
}

TBlockLayout TBlockLayout::Tiles(int32_t width, int32_t height, uint32_t tileWidth, uint32_t tileHeight,
                                 uint32_t planes)
{
    TBlockLayout layout;
    layout.FPlanes = planes;
    layout.FTiled = true;
    layout.FDecodedWidth = tileWidth;
    layout.FDecodedHeight = tileHeight;
    // Both tile sizes must be above 0, since the loops step by them.
    for (int64_t top = 0; top < height; top += tileHeight)
        for (int64_t left = 0; left < width; left += tileWidth) {
            layout.FAreas.push_back({int(left), int(top), int(std::min<int64_t>(left + tileWidth, width)),
                                     int(std::min<int64_t>(top + tileHeight, height))});
            layout.FNominalRows.push_back(tileHeight);
        }
    return layout;
}
