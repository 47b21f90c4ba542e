#pragma once
// The GIF picture class: a header with the logical screen, and a list of
// frames. A bitmap assigned to it becomes one frame; saving writes the file.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphic.h"
#include "formats/gif/gif_header.h"
#include "formats/gif/gif_sub_image.h"
#include "formats/gif/gif_types.h"

using TGIFImageList = std::vector<std::unique_ptr<TGIFSubImage>>;

class TGIFImage : public TGraphic {
    ZV_GRAPHIC_CLASS();

public:
    TGIFImage();
    ~TGIFImage() override;

    TPaletteReduction PaletteReduction = GIFDefaultPaletteReduction;
    TErrorDiffusion ErrorDiffusion = GIFDefaultErrorDiffusion;
    TFrameEncoding FrameEncoding = GIFDefaultFrameEncoding;

    // Receives what is odd but not fatal; without a handler it passes.
    std::function<void(TGIFImage& sender, const std::string& message)> OnWarning;

    TGIFHeader& Header() { return FHeader; }
    const TGIFHeader& Header() const { return FHeader; }
    TGIFImageList& Images() { return FImages; }
    const TGIFImageList& Images() const { return FImages; }

    // The logical screen's size.
    int Width() const override;
    int Height() const override;

    // The highest version a frame needs; gvUnknown without frames.
    TGIFVersion Version() const;
    // Bits of the largest colour table, global or local; 0 with none.
    int BitsPerPixel() const;

    // No frames, a 0 x 0 screen, no global colour table.
    void Clear();
    // Grows the logical screen to reach Right and Bottom. Growing a screen
    // that already had a size is reported as a warning.
    void FitScreenTo(int right, int bottom);
    void Warning(const std::string& message);

    // A GIF image is copied with its frames; any other picture becomes the
    // single frame. A failed import leaves the image empty.
    void Assign(const TGraphic& source) override;
    // Header, frames, trailer. Raises "Unsupported GIF version" before
    // writing anything when there are no frames.
    void SaveToStream(TStream& stream) override;
    // Header, frames and trailer; what is odd but harmless goes to
    // OnWarning, and a first frame whose data is cut short also to the
    // program's warning hook. On failure the stream goes back to where it was.
    void LoadFromStream(TStream& stream) override;
    // The first frame, placed on the logical screen and scaled with it into
    // Rect; its transparent pixels leave the canvas as it was. Raises "No
    // global or local color table defined" for a frame without colours.
    void Draw(TCanvas& canvas, const TRect& rect) const override;

private:
    void CopyImage(const TGIFImage& source);
    void LoadFrames(TStream& stream);
    void CheckTrailer(TStream& stream);
    void FitScreenToFrames();

    TGIFHeader FHeader{*this};
    TGIFImageList FImages;
};
