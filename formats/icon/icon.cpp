/*
 * Holds one decoded icon image; loading and saving go through the icon file functions, and drawing
 * shows the canvas the stored pixels row by row.
 */
#include "formats/icon/icon.h"

#include <algorithm>

#include "platform/canvas.h"
#include "formats/icon/icon_file.h"

ZV_DEFINE_GRAPHIC_CLASS(TIcon, TGraphic, nullptr)

namespace {

class TIconPixels : public TPixelSource {
public:
    explicit TIconPixels(const TIconImage& image) : FImage(image) {}
    int Width() const override { return FImage.Width; }
    int Height() const override { return FImage.Height; }
    void ReadRow(int y, TBGRA* row) const override
    {
        std::copy_n(FImage.Pixels.begin() + static_cast<ptrdiff_t>(y) * FImage.Width, FImage.Width, row);
    }

private:
    // Only a reference: the image must outlive this object, which Draw makes for a single call.
    const TIconImage& FImage;
};

}  // namespace

void TIcon::LoadFromStream(TStream& stream)
{
    // Assigned only once the whole read has succeeded, so a file that raises leaves the earlier
    // image in place.
    FImage = ReadIconFile(stream);
}

void TIcon::SaveToStream(TStream& stream)
{
    if (!Empty())
        WriteIconFile(stream, FImage);
}

void TIcon::Assign(const TGraphic& source)
{
    if (!InheritsFrom(source.ClassType(), TIcon::StaticClass()))
        RaiseAssignError(source);
    FImage = static_cast<const TIcon&>(source).FImage;
}

void TIcon::Draw(TCanvas& canvas, const TRect& rect) const
{
    canvas.DrawPixels(TIconPixels(FImage), rect);
}
