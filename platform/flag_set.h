#pragma once
// A set of the members of a small enumeration, stored in one byte: member n
// is the bit 2^n.
#include <cstdint>
#include <initializer_list>

template <typename TMember>
class TFlagSet {
public:
    constexpr TFlagSet() = default;
    constexpr TFlagSet(std::initializer_list<TMember> members)
    {
        for (TMember member : members)
            Include(member);
    }
    constexpr bool Contains(TMember member) const { return (FBits >> member) & 1; }
    constexpr void Include(TMember member) { FBits = static_cast<uint8_t>(FBits | (1u << member)); }
    constexpr void Exclude(TMember member) { FBits = static_cast<uint8_t>(FBits & ~(1u << member)); }
    constexpr uint8_t Bits() const { return FBits; }
    constexpr bool operator==(const TFlagSet&) const = default;

private:
    uint8_t FBits = 0;
};
