#pragma once
// The extension blocks a GIF file may hold before a frame: graphic control,
// comment, plain text and application data.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/gif/gif_item.h"
#include "formats/gif/gif_reading.h"

// Introducer, label and what follows; every kind reads and writes its own.
class TGIFLabelledExtension : public TGIFExtension {
public:
    TGIFLabelledExtension(TGIFImage& image, uint8_t label) : TGIFExtension(image), FLabel(label) {}

    uint8_t Label() const { return FLabel; }
    // Checks the introducer and the label, then reads the body.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) override;

protected:
    virtual void LoadBody(TStream& stream) = 0;
    virtual void SaveBody(TStream& stream) const = 0;

private:
    uint8_t FLabel;
};

class TGIFGraphicControlExtension final : public TGIFLabelledExtension {
public:
    static constexpr uint8_t ExtensionLabel = 0xF9;
    explicit TGIFGraphicControlExtension(TGIFImage& image) : TGIFLabelledExtension(image, ExtensionLabel) {}

    uint8_t Flags = 0;
    uint16_t Delay = 0;  // hundredths of a second
    uint8_t TransparentColorIndex = 0;

    bool Transparent() const { return (Flags & 0x01) != 0; }
    std::unique_ptr<TGIFExtension> Clone(TGIFImage& image) const override;

protected:
    void LoadBody(TStream& stream) override;
    void SaveBody(TStream& stream) const override;
};

// Text as one line per sub-block.
class TGIFCommentExtension final : public TGIFLabelledExtension {
public:
    static constexpr uint8_t ExtensionLabel = 0xFE;
    explicit TGIFCommentExtension(TGIFImage& image) : TGIFLabelledExtension(image, ExtensionLabel) {}

    std::vector<std::string> Lines;
    std::unique_ptr<TGIFExtension> Clone(TGIFImage& image) const override;

protected:
    void LoadBody(TStream& stream) override;
    void SaveBody(TStream& stream) const override;
};

class TGIFTextExtension final : public TGIFLabelledExtension {
public:
    static constexpr uint8_t ExtensionLabel = 0x01;
    explicit TGIFTextExtension(TGIFImage& image) : TGIFLabelledExtension(image, ExtensionLabel) {}

    // The block size byte (12) and the plain-text header as stored.
    std::array<uint8_t, 13> Header{};
    std::vector<std::string> Lines;
    std::unique_ptr<TGIFExtension> Clone(TGIFImage& image) const override;

protected:
    void LoadBody(TStream& stream) override;
    void SaveBody(TStream& stream) const override;
};

// Block size, an 8-character application name and a 3-character code, then
// the application's sub-blocks.
class TGIFApplicationExtension : public TGIFLabelledExtension {
public:
    static constexpr uint8_t ExtensionLabel = 0xFF;
    explicit TGIFApplicationExtension(TGIFImage& image) : TGIFLabelledExtension(image, ExtensionLabel) {}

    std::array<uint8_t, 11> Identifier{};

protected:
    void LoadBody(TStream& stream) override;
    void SaveBody(TStream& stream) const override;
    virtual void LoadData(TStream& stream) = 0;
    virtual void SaveData(TStream& stream) const = 0;
};

// "NETSCAPE2.0" and "ANIMEXTS1.0": how often an animation repeats.
class TGIFAppExtNSLoop final : public TGIFApplicationExtension {
public:
    using TGIFApplicationExtension::TGIFApplicationExtension;

    uint16_t LoopCount = 0;
    uint32_t BufferSize = 0;
    bool HasBufferSize = false;
    std::unique_ptr<TGIFExtension> Clone(TGIFImage& image) const override;

protected:
    void LoadData(TStream& stream) override;
    void SaveData(TStream& stream) const override;
};

// Any other application's data, kept as it stands.
class TGIFUnknownAppExtension final : public TGIFApplicationExtension {
public:
    using TGIFApplicationExtension::TGIFApplicationExtension;

    TGIFSubBlocks Blocks;
    std::unique_ptr<TGIFExtension> Clone(TGIFImage& image) const override;

protected:
    void LoadData(TStream& stream) override;
    void SaveData(TStream& stream) const override;
};

// Reads the extension at the stream's position, choosing its class by the
// label (and, for application data, the identifier). Raises "Unknown
// extension type" for a label without a class.
std::unique_ptr<TGIFLabelledExtension> ReadGIFExtension(TGIFImage& image, TStream& stream);
