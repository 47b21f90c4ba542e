#pragma once
// Pixels of 16 or 32 bits whose channels lie wherever the file's bit masks
// put them (BI_BITFIELDS, BI_ALPHABITFIELDS).
#include <cstdint>

#include "platform/pixel_formats.h"

struct TChannelMasks {
    uint32_t Red = 0;
    uint32_t Green = 0;
    uint32_t Blue = 0;
    uint32_t Alpha = 0;
    bool operator==(const TChannelMasks&) const = default;
};

// Each mask must be a single run of bits inside the pixel, and no two masks
// may share a bit; an empty mask is allowed (that channel is absent).
bool AreUsableMasks(const TChannelMasks& masks, int bitCount);

class TBitfieldsRowDecoder {
public:
    // The masks must be usable.
    TBitfieldsRowDecoder(const TChannelMasks& masks, int bitCount);
    // Expands Count pixels of a file row; every channel is scaled to 0..255,
    // an absent colour reads 0 and an absent alpha 255.
    void Decode(const uint8_t* row, int count, TBGRA* out) const;

private:
    struct TChannel {
        uint32_t Mask = 0;
        int Shift = 0;
        uint64_t Max = 0;
        uint8_t Absent = 0;
        uint8_t Scaled(uint32_t pixel) const;
    };
    static TChannel MakeChannel(uint32_t mask, uint8_t absent);

    TChannel FRed;
    TChannel FGreen;
    TChannel FBlue;
    TChannel FAlpha;
    int FBytesPerPixel;
};
