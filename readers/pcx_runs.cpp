/*
 * Walks the packet headers, counting bytes read and bytes produced, until either limit is reached.
 */
#include "readers/pcx_runs.h"

#include <algorithm>

TPCXRunExtent MeasurePCXRuns(const uint8_t* packed, size_t packedSize, size_t wanted)
{
    TPCXRunExtent extent;
    while (extent.UnpackedBytes < wanted && extent.PackedBytes < packedSize) {
        const uint8_t header = packed[extent.PackedBytes++];
        if ((header & 0xC0) != 0xC0) {
            ++extent.UnpackedBytes;
        } else if (extent.PackedBytes < packedSize) {
            ++extent.PackedBytes;
            // With 3 bytes still wanted, 0xC5 (a run of 5) adds 3, so the subtraction never wraps.
            extent.UnpackedBytes += std::min<size_t>(header & 0x3F, wanted - extent.UnpackedBytes);
        }
    }
    return extent;
}
