#pragma once
// The Base image of a Photo-CD file (768 x 512): row pairs of two luma rows
// followed by one row of each chroma plane at half resolution. Only the row
// pairs the file holds are read and kept.
#include <cstdint>
#include <functional>
#include <vector>

class TStream;

// One row of the picture: luma and both chroma samples, pixel by pixel.
struct TPCDRow {
    const uint8_t* Luma;
    const uint8_t* Chroma1;
    const uint8_t* Chroma2;
};

class TPCDBasePlanes {
public:
    static constexpr int Width = 768;
    static constexpr int Height = 512;

    // Reads from the stream's position; RowPairRead(n) follows each pair,
    // N being its first row.
    TPCDBasePlanes(TStream& stream, const std::function<void(int)>& rowPairRead);

    // Rows of the picture the file holds, from the top; the rest is missing.
    int RowsHeld() const { return FRowsHeld; }
    // Chroma plane 1 or 2 from half to full resolution, in place.
    void UpsampleChroma(int plane);
    // Luma and both chroma samples of row Y (below RowsHeld), once upsampled.
    TPCDRow Row(int y) const;

private:
    uint8_t* RowOf(std::vector<uint8_t>& plane, int y) { return plane.data() + static_cast<size_t>(y) * Width; }
    const uint8_t* RowOf(const std::vector<uint8_t>& plane, int y) const
    {
        return plane.data() + static_cast<size_t>(y) * Width;
    }

    int FRowsHeld = 0;
    std::vector<uint8_t> FLuma;
    std::vector<uint8_t> FChroma1;
    std::vector<uint8_t> FChroma2;
};
