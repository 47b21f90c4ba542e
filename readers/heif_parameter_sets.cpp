#include "readers/heif_parameter_sets.h"

#include <utility>
#include <vector>

namespace {

// Bits of a NAL unit, its emulation prevention bytes taken out; past the
// end every bit reads as 1, so that nothing read there looks small.
class TNalBits {
public:
    TNalBits(const uint8_t* data, size_t size)
    {
        int zeros = 0;
        for (size_t i = 0; i < size; ++i) {
            if (zeros >= 2 && data[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            FBytes.push_back(data[i]);
        }
    }

    uint32_t Bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++FPosition) {
            const size_t byte = FPosition / 8;
            const uint32_t bit = byte < FBytes.size() ? (FBytes[byte] >> (7 - FPosition % 8)) & 1 : 1;
            value = value << 1 | bit;
        }
        return value;
    }

    void Skip(size_t count) { FPosition += count; }

    // An unsigned Exp-Golomb number; more than 31 leading zeros read as the
    // largest number.
    uint32_t UnsignedGolomb()
    {
        int zeros = 0;
        while (Bits(1) == 0)
            if (++zeros > 31)
                return UINT32_MAX;
        return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + Bits(zeros));
    }

private:
    std::vector<uint8_t> FBytes;
    size_t FPosition = 0;
};

// A sequence parameter set's coded picture size: after its NAL unit header,
// the video parameter set's id, the sub-layer count, the profile, tier and
// levels, its own id and the chroma format.
TPictureSize SequenceParameterSetSize(const uint8_t* nal, size_t size)
{
    constexpr size_t ProfileBits = 88;
    constexpr size_t LevelBits = 8;
    constexpr uint32_t SeparatePlanesFormat = 3;
    TNalBits bits(nal, size);
    bits.Skip(16 + 4);
    const uint32_t subLayers = bits.Bits(3);
    bits.Skip(1 + ProfileBits + LevelBits);
    std::vector<std::pair<bool, bool>> present(subLayers);  // profile, level
    for (auto& [profile, level] : present) {
        profile = bits.Bits(1);
        level = bits.Bits(1);
    }
    if (subLayers > 0)
        bits.Skip(2 * (8 - subLayers));
    for (const auto& [profile, level] : present)
        bits.Skip((profile ? ProfileBits : 0) + (level ? LevelBits : 0));
    bits.UnsignedGolomb();
    if (bits.UnsignedGolomb() == SeparatePlanesFormat)
        bits.Skip(1);
    TPictureSize coded;
    coded.Width = bits.UnsignedGolomb();
    coded.Height = bits.UnsignedGolomb();
    return coded;
}

}  // namespace

TPictureSize LargestCodedPicture(const TEndianBytes& file, TBoxSpan configuration)
{
    const TEndianBytes bytes = BoxFields(file, configuration);
    // After 22 bytes of profile and format fields, arrays of NAL units by type.
    constexpr size_t ArraysOffset = 22;
    constexpr uint8_t SequenceParameterSet = 33;
    TPictureSize largest;
    const auto arrays = bytes.Read8(configuration.Begin + ArraysOffset);
    size_t at = configuration.Begin + ArraysOffset + 1;
    for (int array = 0; arrays && array < *arrays; ++array) {
        const auto kind = bytes.Read8(at);
        const auto units = bytes.Read16(at + 1);
        if (!kind || !units)
            break;
        at += 3;
        for (int unit = 0; unit < *units; ++unit) {
            const auto length = bytes.Read16(at);
            if (!length || !bytes.Holds(at + 2, *length))
                return largest;
            if ((*kind & 0x3F) == SequenceParameterSet)
                largest.Grow(SequenceParameterSetSize(bytes.Data() + at + 2, *length));
            at += 2 + size_t{*length};
        }
    }
    return largest;
}
