#pragma once
// The LZW encoder's dictionary: which code stands for a prefix code followed
// by one more pixel. Open addressing in a fixed table, no chaining.
#include <cstdint>
#include <vector>

class THashTable {
public:
    // A prime well above the 3837 entries one table generation can hold.
    static constexpr int Slots = 8009;

    THashTable();
    // Empties every slot.
    void Clear();
    // Key: (prefix code << 8) | pixel, at most 20 bits. Answers the code
    // stored for it, or -1.
    int Lookup(uint32_t key) const;
    // The key must not be in the table; the code has at most 12 bits.
    void Insert(uint32_t key, int code);

private:
    static int StartSlot(uint32_t key);
    static int NextSlot(int slot);

    std::vector<uint32_t> FSlots;
};
