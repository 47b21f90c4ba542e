#pragma once
// Drawing onto a bitmap. Pictures paint themselves through DrawPixels, handing
// over their pixels row by row; the canvas stretches and blends them.
#include "platform/geometry.h"
#include "platform/pixel_formats.h"

class TBitmap;
class TGraphic;

// Pixels of a picture as rows of blue, green, red and coverage (alpha 0 leaves
// the canvas as it is, 255 covers it).
class TPixelSource {
public:
    virtual ~TPixelSource() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void ReadRow(int y, TBGRA* row) const = 0;
};

class TCanvas {
public:
    explicit TCanvas(TBitmap& target) : FTarget(target) {}

    // The picture at its own size with its top-left corner at (X, Y).
    void Draw(int x, int y, const TGraphic& graphic);
    // The picture stretched into Rect.
    void StretchDraw(const TRect& rect, const TGraphic& graphic);
    void FillRect(const TRect& rect, TColor color);
    // The bitmap drawn on, for pictures that render its pixels themselves.
    TBitmap& Target() { return FTarget; }

    // Paints the source stretched into Dest (nearest pixel), clipped to the
    // bitmap.
    void DrawPixels(const TPixelSource& source, const TRect& dest);

    // Whether a pixel painted so far left what lay under it showing, wholly
    // or in part: the picture drawn had transparency.
    bool ShowedThrough() const { return FShowedThrough; }

private:
    TBitmap& FTarget;
    bool FShowedThrough = false;
};
