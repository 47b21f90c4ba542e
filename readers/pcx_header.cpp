/*
 * Turns the 128 raw header bytes into a TPCXHeader, field by field from fixed offsets, and builds
 * the EGA palette from its colour map. Values are copied unchecked; judging them is left to the
 * readers.
 */
#include "readers/pcx_header.h"

#include <algorithm>

#include "platform/endian_bytes.h"

TPCXHeader ParsePCXHeader(const std::array<uint8_t, PCXHeaderSize>& bytes)
{
    const TEndianBytes fields(bytes.data(), bytes.size());
    // The result can be dereferenced at once: the highest offset used is 68, well inside the 128
    // bytes.
    const auto word = [&](size_t offset) { return *fields.Read16(offset); };
    TPCXHeader header;
    header.Identifier = bytes[0];
    header.Version = bytes[1];
    header.Encoding = bytes[2];
    header.BitsPerPixel = bytes[3];
    header.XMin = word(4);
    header.YMin = word(6);
    header.XMax = word(8);
    header.YMax = word(10);
    header.HorizontalDpi = word(12);
    header.VerticalDpi = word(14);
    std::copy_n(bytes.begin() + 16, header.ColorMap.size(), header.ColorMap.begin());
    header.Planes = bytes[65];
    header.BytesPerLine = word(66);
    header.PaletteInfo = word(68);
    return header;
}

TPalette EGAPlanesPalette(const TPCXHeader& header)
{
    const auto& map = header.ColorMap;
    // The 48 map bytes give 16 entries.
    TPalette palette(map.size() / 3);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = {map[3 * i], map[3 * i + 1], map[3 * i + 2], 0};
    return palette;
}
