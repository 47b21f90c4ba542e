/*
 * Paints pictures onto a bitmap, with all painting here ending in DrawPixels. A graphic is asked
 * to draw itself and hands its rows back as a TPixelSource, and a plain fill is a source of one
 * pixel stretched over the rectangle. DrawPixels clips, picks the nearest source pixel, blends it
 * and writes whole target rows back.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <vector>

#include "platform/alpha_blend.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"

void TCanvas::Draw(int x, int y, const TGraphic& graphic)
{
    StretchDraw({x, y, x + graphic.Width(), y + graphic.Height()}, graphic);
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic& graphic)
{
    if (!graphic.Empty() && rect.Width() > 0 && rect.Height() > 0)
        graphic.Draw(*this, rect);
}

namespace {

class TSolidColour : public TPixelSource {
public:
    explicit TSolidColour(TColor color) : FPixel{BlueOf(color), GreenOf(color), RedOf(color), 255} {}
    int Width() const override { return 1; }
    int Height() const override { return 1; }
    void ReadRow(int, TBGRA* row) const override { row[0] = FPixel; }

private:
    TBGRA FPixel;
};

// Source column for each destination column of the visible span.
std::vector<int> ColumnMap(int sourceWidth, int destLeft, int destWidth, int visibleLeft, int visibleRight)
{
    std::vector<int> map;
    map.reserve(static_cast<size_t>(visibleRight - visibleLeft));
    // For 4 source columns over 8, offset 5 gives 5 * 4 / 8 = 2. The product is taken in 64 bits
    // because large widths would overflow an int, and visible columns lie inside the destination,
    // so the result stays below the source width.
    for (int x = visibleLeft; x < visibleRight; ++x)
        map.push_back(static_cast<int>(static_cast<int64_t>(x - destLeft) * sourceWidth / destWidth));
    return map;
}

}  // namespace

void TCanvas::FillRect(const TRect& rect, TColor color)
{
    DrawPixels(TSolidColour(color), rect);
}

void TCanvas::DrawPixels(const TPixelSource& source, const TRect& dest)
{
    const int left = std::max(dest.Left, 0);
    const int top = std::max(dest.Top, 0);
    const int right = std::min(dest.Right, FTarget.Width());
    const int bottom = std::min(dest.Bottom, FTarget.Height());
    if (left >= right || top >= bottom || source.Width() <= 0 || source.Height() <= 0)
        return;

    const std::vector<int> columns = ColumnMap(source.Width(), dest.Left, dest.Width(), left, right);
    std::vector<TBGRA> sourceRow(static_cast<size_t>(source.Width()));
    std::vector<TBGRA> targetRow(static_cast<size_t>(FTarget.Width()));
    // Enlarging repeats source rows, so a row is read again only when its number changes.
    int loadedRow = -1;
    for (int y = top; y < bottom; ++y) {
        const int sourceY = static_cast<int>(static_cast<int64_t>(y - dest.Top) * source.Height() / dest.Height());
        if (sourceY != loadedRow) {
            source.ReadRow(sourceY, sourceRow.data());
            loadedRow = sourceY;
        }
        // The whole target row is loaded because it is also written back whole; pixels outside the
        // painted span must come through.
        FTarget.ReadRowBGRA(y, targetRow.data());
        for (int x = left; x < right; ++x) {
            const TBGRA& over = sourceRow[static_cast<size_t>(columns[static_cast<size_t>(x - left)])];
            TBGRA& under = targetRow[static_cast<size_t>(x)];
            // Only pixels inside the clipped area count, even those that end up changing nothing.
            if (over.A != 255)
                FShowedThrough = true;
            // A target with alpha needs its own coverage combined too, which the plain blend below
            // leaves as it was.
            if (FTarget.HasAlpha()) {
                under = ComposeOver(over, under);
                continue;
            }
            if (over.A == 255) {
                under = {over.B, over.G, over.R, under.A};
                continue;
            }
            if (over.A != 0) {
                // Black at coverage 128 over white gives (255 * 127 + 127) / 255 = 127.
                under = {Blend(over.B, under.B, over.A), Blend(over.G, under.G, over.A),
                         Blend(over.R, under.R, over.A), under.A};
            }
        }
        FTarget.WriteRowBGRA(y, targetRow.data());
    }
}
