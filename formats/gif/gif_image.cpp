/*
 * Keeps the picture as a header plus the frames it owns. Version and colour depth are not stored
 * but worked out from the frames and tables on demand, and the header calls back for them when it
 * computes its flags or is saved. Assign builds each frame bound to this image and adds it to the
 * list only once it is filled.
 */
#include "formats/gif/gif_image.h"

#include <algorithm>

#include "platform/bitmap.h"
#include "formats/gif/gif_messages.h"

ZV_DEFINE_GRAPHIC_CLASS(TGIFImage, TGraphic, nullptr)

TGIFImage::TGIFImage()
{
    Clear();
}

TGIFImage::~TGIFImage() = default;

int TGIFImage::Width() const
{
    return FHeader.LogicalScreen.ScreenWidth;
}

int TGIFImage::Height() const
{
    return FHeader.LogicalScreen.ScreenHeight;
}

TGIFVersion TGIFImage::Version() const
{
    if (FImages.empty())
        return gvUnknown;
    const bool needs89a =
        std::any_of(FImages.begin(), FImages.end(), [](const auto& frame) { return frame->Version() == gv89a; });
    return needs89a ? gv89a : gv87a;
}

int TGIFImage::BitsPerPixel() const
{
    int bits = FHeader.GlobalMap.TableBits();
    for (const auto& frame : FImages)
        bits = std::max(bits, frame->LocalMap.TableBits());
    return bits;
}

void TGIFImage::Clear()
{
    // Frames go first: clearing the header recomputes its flags through BitsPerPixel, which would
    // still count their local tables.
    FImages.clear();
    FHeader.Clear();
}

void TGIFImage::FitScreenTo(int right, int bottom)
{
    TLogicalScreenDescriptor& screen = FHeader.LogicalScreen;
    bool exceeded = false;
    const auto grow = [this, &exceeded](uint16_t& size, int wanted, const char* tooSmall) {
        if (wanted <= size)
            return;
        // A size of 0 means not yet set, so 0 to 300 is silent while 100 to 300 warns.
        if (size > 0) {
            Warning(tooSmall);
            exceeded = true;
        }
        size = static_cast<uint16_t>(std::min(wanted, GIFMaxDimension));
    };
    grow(screen.ScreenWidth, right, SGIFWidthTooSmall);
    grow(screen.ScreenHeight, bottom, SGIFHeightTooSmall);
    // Reported once, even when both width and height had to grow.
    if (exceeded)
        Warning(SGIFExceedsScreen);
}

void TGIFImage::Warning(const std::string& message)
{
    if (OnWarning)
        OnWarning(*this, message);
}

void TGIFImage::Assign(const TGraphic& source)
{
    // Clearing first would destroy the source when an image is assigned to itself.
    if (&source == this)
        return;
    if (InheritsFrom(source.ClassType(), TGIFImage::StaticClass())) {
        CopyImage(static_cast<const TGIFImage&>(source));
        return;
    }
    Clear();
    auto frame = std::make_unique<TGIFSubImage>(*this);
    try {
        frame->Assign(source);
    } catch (...) {
        Clear();  // the frame may have grown the screen already
        throw;
    }
    FImages.push_back(std::move(frame));
}

void TGIFImage::CopyImage(const TGIFImage& source)
{
    Clear();
    // Copied before the frames, so they are assigned with the source's screen and global table
    // already in place.
    FHeader.LogicalScreen = source.FHeader.LogicalScreen;
    FHeader.GlobalMap = source.FHeader.GlobalMap;
    PaletteReduction = source.PaletteReduction;
    ErrorDiffusion = source.ErrorDiffusion;
    for (const auto& sourceFrame : source.FImages) {
        auto frame = std::make_unique<TGIFSubImage>(*this);
        frame->Assign(*sourceFrame);
        FImages.push_back(std::move(frame));
    }
}

void TGIFImage::SaveToStream(TStream& stream)
{
    // Throws when there are no frames, so no lone trailer is written.
    FHeader.SaveToStream(stream);
    for (const auto& frame : FImages)
        frame->SaveToStream(stream);
    TGIFTrailer(*this).SaveToStream(stream);
}
