#pragma once
// Ditherers walk the rows of a picture in serpentine order, left to right
// and then right to left, and map each pixel through a colour lookup. The
// plain engine maps every pixel on its own; error diffusion spreads each
// pixel's error to its neighbours along the same walk.
#include <cstdint>
#include <memory>

#include "formats/gif/gif_types.h"

class TColorLookup;

class TDitherEngine {
public:
    TDitherEngine(int width, const TColorLookup& lookup);
    virtual ~TDitherEngine() = default;
    TDitherEngine(const TDitherEngine&) = delete;
    TDitherEngine& operator=(const TDitherEngine&) = delete;

    int Width() const { return FWidth; }
    // +1 while walking to the right, -1 to the left.
    int Direction() const { return FDirection; }
    // The column of the pixel to map next.
    int Column() const { return FColumn; }
    bool InRow() const { return FColumn >= 0 && FColumn < FWidth; }
    void NextColumn() { FColumn += FDirection; }

    // One row of blue, green, red bytes into Width palette indices, walked
    // in this engine's direction; rows come top to bottom.
    void MapRow(const uint8_t* bgr, uint8_t* indices);

    // The palette index for the pixel at Column.
    virtual uint8_t MapPixel(const TGIFColor& colour);
    // Turns the walk round for the next row.
    virtual void EndRow();

protected:
    const TColorLookup& FLookup;
    const int FWidth;
    int FDirection = 1;
    int FColumn = 0;
};

// The ditherer for a diffusion kind; raises a GIFException for kinds this
// version does not have.
std::unique_ptr<TDitherEngine> CreateDitherer(TErrorDiffusion diffusion, int width, const TColorLookup& lookup);
