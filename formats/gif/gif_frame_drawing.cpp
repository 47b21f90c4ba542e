// Drawing a GIF image: its first frame, placed on the logical screen and
// scaled with it into the target, the colours of its table, and its
// transparent pixels leaving the canvas as it was. Later frames of an
// animation are never shown, so they are never drawn.
#include "platform/canvas.h"
#include "formats/gif/gif_extensions.h"
#include "formats/gif/gif_image.h"
#include "formats/gif/gif_messages.h"

namespace {

// The frame's indices as colours; indices beyond the table are black.
class TGIFFramePixels : public TPixelSource {
public:
    TGIFFramePixels(const TGIFSubImage& frame, const TGIFColorMap& table) : FFrame(frame), FTable(table)
    {
        if (frame.Transparent())
            FTransparentIndex = frame.GraphicControl()->TransparentColorIndex;
    }
    int Width() const override { return FFrame.Width(); }
    int Height() const override { return FFrame.Height(); }
    void ReadRow(int y, TBGRA* row) const override
    {
        const uint8_t* indices = FFrame.IndexBuffer().data() + static_cast<size_t>(y) * FFrame.Width();
        for (int x = 0; x < FFrame.Width(); ++x) {
            const int index = indices[x];
            if (index == FTransparentIndex) {
                row[x] = {0, 0, 0, 0};
            } else if (index < FTable.Count()) {
                const TGIFColor& colour = FTable[index];
                row[x] = {colour.Blue, colour.Green, colour.Red, 255};
            } else {
                row[x] = {0, 0, 0, 255};
            }
        }
    }

private:
    const TGIFSubImage& FFrame;
    const TGIFColorMap& FTable;
    int FTransparentIndex = -1;
};

// The frame's own table, else the global one.
const TGIFColorMap& ColorTableOf(const TGIFSubImage& frame, const TGIFHeader& header)
{
    if (frame.LocalMap.Count() > 0)
        return frame.LocalMap;
    if (header.GlobalMap.Count() > 0)
        return header.GlobalMap;
    throw GIFException(SGIFNoColorTable);
}

// Position * target size / screen size, rounded to the nearest pixel.
int ScaledCoordinate(int origin, int position, int targetSize, int screenSize)
{
    return origin + static_cast<int>((int64_t{position} * targetSize + screenSize / 2) / screenSize);
}

TRect FrameRectangle(const TGIFSubImage& frame, const TRect& target, int screenWidth, int screenHeight)
{
    return {ScaledCoordinate(target.Left, frame.Left(), target.Width(), screenWidth),
            ScaledCoordinate(target.Top, frame.Top(), target.Height(), screenHeight),
            ScaledCoordinate(target.Left, frame.Left() + frame.Width(), target.Width(), screenWidth),
            ScaledCoordinate(target.Top, frame.Top() + frame.Height(), target.Height(), screenHeight)};
}

}  // namespace

void TGIFImage::Draw(TCanvas& canvas, const TRect& rect) const
{
    if (FImages.empty() || FImages.front()->Empty() || Width() <= 0 || Height() <= 0)
        return;
    const TGIFSubImage& frame = *FImages.front();
    const TGIFFramePixels pixels(frame, ColorTableOf(frame, FHeader));
    canvas.DrawPixels(pixels, FrameRectangle(frame, rect, Width(), Height()));
}
