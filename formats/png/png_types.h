#pragma once
// The small types shared by the PNG object, its chunks and its encoder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>

// The PNG filter types, numbered as in each row's filter byte.
enum TRowFilter : uint8_t { rfNone = 0, rfSub = 1, rfUp = 2, rfAverage = 3, rfPaeth = 4 };
using TRowFilters = std::set<TRowFilter>;

// Numbered as the interlace method of the header.
enum TInterlaceKind : uint8_t { ikNone = 0, ikAdam7 = 1 };

// Maps every 8-bit sample value to another; the identity leaves samples alone.
using TGammaTable = std::array<uint8_t, 256>;
inline TGammaTable IdentityGammaTable()
{
    TGammaTable table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(i);
    return table;
}

// How a PNG file is written; TPNGObject's defaults, which the program never
// changes.
struct TPNGWriteSettings {
    TRowFilters RowFilters{rfSub};
    uint8_t DeflateLevel = 7;
    // Size of the deflate output buffer: every IDAT chunk but the last holds
    // exactly this many bytes.
    uint32_t IdatChunkSize = 65535;
    TInterlaceKind InterlaceKind = ikNone;
};

// Colour types of the header.
inline constexpr uint8_t PNGColorTypeTruecolor = 2;
inline constexpr uint8_t PNGColorTypePalette = 3;
inline constexpr uint8_t PNGColorTypeTruecolorAlpha = 6;
