#pragma once
// Small arithmetic shared by the row routines and the palette builders.
#include <array>
#include <cstdint>

inline uint8_t ClampToByte(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// (a x b) div c with 16-bit operands and a 32-bit product.
inline uint32_t MulDivWord(uint32_t a, uint32_t b, uint32_t c)
{
    return (static_cast<uint16_t>(a) * static_cast<uint32_t>(static_cast<uint16_t>(b))) / static_cast<uint16_t>(c);
}

inline uint16_t SwapBytes16(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

// Turns one stored sample into an 8-bit result; chosen once per row from the
// flags, never per pixel.
class TSamplePrimitive {
public:
    enum TKind { SamplePlain, SampleGamma, SampleScale16, SampleScale16Gamma, SampleSwapScale16, SampleSwapScale16Gamma };

    // Eight-bit samples: plain or through the gamma table; 16-bit samples:
    // scaled, optionally byte-swapped first and through the table after.
    static TSamplePrimitive For(int sampleBits, bool swapBytes, bool gamma, const std::array<uint8_t, 256>& table)
    {
        if (sampleBits == 16)
            return {swapBytes ? (gamma ? SampleSwapScale16Gamma : SampleSwapScale16)
                              : (gamma ? SampleScale16Gamma : SampleScale16),
                    table};
        return {gamma ? SampleGamma : SamplePlain, table};
    }

    uint8_t operator()(uint32_t value) const
    {
        switch (FKind) {
        case SamplePlain: return static_cast<uint8_t>(value);
        case SampleGamma: return FTable[static_cast<uint8_t>(value)];
        case SampleScale16: return Scale16(value);
        case SampleScale16Gamma: return FTable[Scale16(value)];
        case SampleSwapScale16: return Scale16(SwapBytes16(static_cast<uint16_t>(value)));
        case SampleSwapScale16Gamma: return FTable[Scale16(SwapBytes16(static_cast<uint16_t>(value)))];
        }
        return 0;
    }

    TKind Kind() const { return FKind; }

private:
    TSamplePrimitive(TKind kind, const std::array<uint8_t, 256>& table) : FKind(kind), FTable(table) {}
    static uint8_t Scale16(uint32_t value) { return static_cast<uint8_t>(MulDivWord(value, 255, 65535)); }

    TKind FKind;
    const std::array<uint8_t, 256>& FTable;
};
