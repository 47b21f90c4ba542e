/*
 * Checks the channel masks of a bitmap file and expands its pixels to TBGRA. AreUsableMasks has to
 * accept the masks before a decoder is built from them. The constructor turns each mask into a
 * shift and a maximum once, and Decode then scales every pixel's channels with these.
 */
#include "formats/bitmap/bitmap_file_bitfields.h"

#include <bit>

namespace {

bool IsSingleRun(uint32_t mask)
{
    // Shifting by the 32 zeros of an empty mask would be undefined.
    if (mask == 0)
        return true;
    // A lowered run is all ones, so adding 1 shares no bit with it: 0x7E0 gives 0x3F & 0x40 = 0,
    // while 5 & 6 = 4 is refused.
    const uint32_t lowered = mask >> std::countr_zero(mask);
    return (lowered & (lowered + 1)) == 0;
}

}  // namespace

bool AreUsableMasks(const TChannelMasks& masks, int bitCount)
{
    const uint32_t all[] = {masks.Red, masks.Green, masks.Blue, masks.Alpha};
    // In 64 bits, since a 32-bit value cannot be shifted by 32.
    const uint64_t pixelBits = (uint64_t{1} << bitCount) - 1;
    uint32_t taken = 0;
    for (const uint32_t mask : all) {
        if (!IsSingleRun(mask) || (mask & ~pixelBits) != 0 || (mask & taken) != 0)
            return false;
        taken |= mask;
    }
    return true;
}

TBitfieldsRowDecoder::TChannel TBitfieldsRowDecoder::MakeChannel(uint32_t mask, uint8_t absent)
{
    TChannel channel;
    channel.Mask = mask;
    channel.Absent = absent;
    if (mask != 0) {
        channel.Shift = std::countr_zero(mask);
        channel.Max = mask >> channel.Shift;
    }
    return channel;
}

uint8_t TBitfieldsRowDecoder::TChannel::Scaled(uint32_t pixel) const
{
    if (Mask == 0)
        return Absent;
    // Rounded rather than bit-replicated, so that any channel width maps its
    // largest value to 255 and its middle to the nearest 8-bit value.
    const uint64_t value = (pixel & Mask) >> Shift;
    // A 5-bit 16 gives (4080 + 15) / 31 = 132.
    return static_cast<uint8_t>((value * 255 + Max / 2) / Max);
}

TBitfieldsRowDecoder::TBitfieldsRowDecoder(const TChannelMasks& masks, int bitCount)
    : FRed(MakeChannel(masks.Red, 0)),
      FGreen(MakeChannel(masks.Green, 0)),
      FBlue(MakeChannel(masks.Blue, 0)),
      FAlpha(MakeChannel(masks.Alpha, 255)),
      FBytesPerPixel(bitCount / 8)
{
}

void TBitfieldsRowDecoder::Decode(const uint8_t* row, int count, TBGRA* out) const
{
    for (int x = 0; x < count; ++x) {
        const uint8_t* bytes = row + static_cast<size_t>(x) * FBytesPerPixel;
        uint32_t pixel = 0;
        // Little-endian: the bytes 34 12 give 0x1234.
        for (int i = FBytesPerPixel - 1; i >= 0; --i)
            pixel = (pixel << 8) | bytes[i];
        out[x] = {FBlue.Scaled(pixel), FGreen.Scaled(pixel), FRed.Scaled(pixel), FAlpha.Scaled(pixel)};
    }
}
