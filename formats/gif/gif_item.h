#pragma once
// The parts a GIF image is made of. Each belongs to one image and writes
// itself to a stream.
#include <memory>
#include <vector>

class TGIFImage;
class TStream;

class TGIFItem {
public:
    explicit TGIFItem(TGIFImage& image) : FImage(image) {}
    virtual ~TGIFItem() = default;
    TGIFItem(const TGIFItem&) = delete;
    TGIFItem& operator=(const TGIFItem&) = delete;

    TGIFImage& Image() const { return FImage; }
    virtual void SaveToStream(TStream& stream) = 0;

private:
    TGIFImage& FImage;
};

// A block that starts with the introducer 0x21 and a label: graphic control,
// comment, plain text or application data. Any extension makes a file 89a.
class TGIFExtension : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    // A copy that belongs to Image.
    virtual std::unique_ptr<TGIFExtension> Clone(TGIFImage& image) const = 0;
};
using TGIFExtensionList = std::vector<std::unique_ptr<TGIFExtension>>;

// The byte that ends the file.
class TGIFTrailer final : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    void SaveToStream(TStream& stream) override;
};
