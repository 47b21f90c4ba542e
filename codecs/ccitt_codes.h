#pragma once
// The one-dimensional run-length codes of fax data (modified Huffman, as
// ITU-T T.4 tables 1 and 2 give them) and the binary code trees built from
// them.
#include <cstdint>
#include <vector>

struct TCCITTCode {
    const char* Bits;  // most significant bit first
    int32_t Run;       // 0..63 terminating, multiples of 64 make-up
};

// Run values that are not run lengths.
inline constexpr int32_t CCITTEndOfLine = -1;
inline constexpr int32_t CCITTInvalidCode = -2;

// One node of a code tree: the children for bit 0 and bit 1 (0 = none; node
// 0 is the root, never a child) and the run value of a code ending here.
struct TCCITTNode {
    int32_t Child[2] = {0, 0};
    int32_t Run = 0;
};
using TStateArray = std::vector<TCCITTNode>;

// The tree of one colour: its terminating and make-up codes, the make-up
// codes both colours share, the end-of-line code and the invalid codes.
TStateArray BuildCCITTTree(bool white);

// The codes of one colour: terminating, make-up, then the shared make-up
// codes.
const std::vector<TCCITTCode>& CCITTCodes(bool white);
