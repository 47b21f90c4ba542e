#pragma once
// The 18-byte header that starts every Targa file.
#include <array>
#include <cstddef>
#include <cstdint>

struct TTargaHeader {
    static constexpr size_t Size = 18;

    uint8_t IDLength = 0;
    uint8_t ColorMapType = 0;
    uint8_t ImageType = 0;
    uint16_t ColorMapLength = 0;
    uint8_t ColorMapEntryBits = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t PixelDepth = 0;
    uint8_t Descriptor = 0;

    static TTargaHeader Parse(const std::array<uint8_t, Size>& bytes);

    bool IsGray() const { return ImageType == 3 || ImageType == 11; }
    bool IsRunLength() const { return ImageType >= 9 && ImageType <= 11; }
    bool IsRaw() const { return ImageType >= 1 && ImageType <= 3; }
    bool TopDown() const { return (Descriptor & 0x20) != 0; }
    bool RightToLeft() const { return (Descriptor & 0x10) != 0; }
    // Gray pixels of 16 bits are gray and alpha bytes.
    bool GrayWithAlpha() const { return IsGray() && PixelDepth == 16; }
    // The top bit of a 16-bit colour pixel is alpha when the descriptor
    // gives the pixel one attribute bit.
    bool HasAlphaBit() const { return PixelDepth == 16 && !IsGray() && (Descriptor & 0x0F) == 1; }
    bool HasColorMap() const { return ColorMapType == 1; }
    // Bytes of one stored pixel: 0 for depths the format does not have.
    size_t PixelBytes() const;
    // Whether the header could start a Targa file; the content test.
    bool Plausible() const;
};
