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

// The per-sample primitives: each turns one stored sample into 8 bits.
struct TSamplePlain {
    uint8_t operator()(uint32_t v) const { return static_cast<uint8_t>(v); }
};
struct TSampleGamma {
    const uint8_t* Table;
    uint8_t operator()(uint32_t v) const { return Table[static_cast<uint8_t>(v)]; }
};
struct TSampleScale16 {
    uint8_t operator()(uint32_t v) const { return static_cast<uint8_t>(MulDivWord(v, 255, 65535)); }
};
struct TSampleScale16Gamma {
    const uint8_t* Table;
    uint8_t operator()(uint32_t v) const { return Table[TSampleScale16()(v)]; }
};
struct TSampleSwapScale16 {
    uint8_t operator()(uint32_t v) const { return TSampleScale16()(SwapBytes16(static_cast<uint16_t>(v))); }
};
struct TSampleSwapScale16Gamma {
    const uint8_t* Table;
    uint8_t operator()(uint32_t v) const { return Table[TSampleSwapScale16()(v)]; }
};

// Chooses the primitive once, from the depth and the flags, and runs Body
// with it, so the loops inside Body are compiled for each primitive.
template <class TBody>
void WithSamplePrimitive(int sampleBits, bool swapBytes, bool gamma, const std::array<uint8_t, 256>& table,
                         TBody&& body)
{
    const uint8_t* lookup = table.data();
    if (sampleBits != 16) {
        if (gamma)
            body(TSampleGamma{lookup});
        else
            body(TSamplePlain{});
    } else if (swapBytes) {
        if (gamma)
            body(TSampleSwapScale16Gamma{lookup});
        else
            body(TSampleSwapScale16{});
    } else if (gamma) {
        body(TSampleScale16Gamma{lookup});
    } else {
        body(TSampleScale16{});
    }
}
