#include "formats/gif/gif_hash_table.h"

#include <cstddef>

namespace {

// A slot holds (key << 12) | code; an empty one has every bit set. Codes
// never exceed 4094, so no key shares the empty slot's top 20 bits.
constexpr uint32_t EmptySlot = 0xFFFFFFFF;
constexpr int CodeBits = 12;
constexpr uint32_t CodeMask = (1u << CodeBits) - 1;

bool IsEmpty(uint32_t slot)
{
    return (slot >> CodeBits) == (EmptySlot >> CodeBits);
}

}  // namespace

THashTable::THashTable() : FSlots(Slots, EmptySlot) {}

void THashTable::Clear()
{
    FSlots.assign(Slots, EmptySlot);
}

int THashTable::StartSlot(uint32_t key)
{
    return static_cast<int>((key ^ (key >> 4)) % Slots);
}

// Steps from slot h to h - (Slots - h), wrapping round: the slot 2h modulo
// the table size. The powers of 2 cycle through 4004 slots before they
// repeat, more than one table generation fills, so every probe ends at an
// empty slot.
int THashTable::NextSlot(int slot)
{
    const int next = slot - (slot == 0 ? 1 : Slots - slot);
    return next < 0 ? next + Slots : next;
}

int THashTable::Lookup(uint32_t key) const
{
    for (int slot = StartSlot(key);; slot = NextSlot(slot)) {
        const uint32_t entry = FSlots[static_cast<size_t>(slot)];
        if (IsEmpty(entry))
            return -1;
        if ((entry >> CodeBits) == key)
            return static_cast<int>(entry & CodeMask);
    }
}

void THashTable::Insert(uint32_t key, int code)
{
    int slot = StartSlot(key);
    while (!IsEmpty(FSlots[static_cast<size_t>(slot)]))
        slot = NextSlot(slot);
    FSlots[static_cast<size_t>(slot)] = (key << CodeBits) | static_cast<uint32_t>(code);
}
