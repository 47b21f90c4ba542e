#pragma once
// The codes of fax data and the binary code trees built from them: the
// one-dimensional run-length codes (modified Huffman, as ITU-T T.4 tables 1
// and 2 give them) and the mode codes of two-dimensional rows (T.4 table 4).
#include <cstdint>
#include <vector>

struct TCCITTCode {
    const char* Bits;  // most significant bit first
    // A run length (0..63 terminating, multiples of 64 make-up), a
    // TCCITTMode, or one of the negative values below.
    int32_t Value;
};

// Code values that are neither run lengths nor modes.
inline constexpr int32_t CCITTEndOfLine = -1;
inline constexpr int32_t CCITTInvalidCode = -2;
// What reading a code answers when the bits match no code (the bit that
// leaves the tree stays unread), or when the data ends inside a code.
inline constexpr int32_t CCITTUnknownCode = -3;
inline constexpr int32_t CCITTEndOfData = -4;

// The modes of a two-dimensional row. The vertical modes come first, in
// order of their offset from b1, so that mode - cmVertical0 is that offset.
enum TCCITTMode : int32_t {
    cmVerticalLeft3,
    cmVerticalLeft2,
    cmVerticalLeft1,
    cmVertical0,
    cmVerticalRight1,
    cmVerticalRight2,
    cmVerticalRight3,
    cmPass,
    cmHorizontal,
    cmExtension,  // three bits follow that name the extension
};

// One node of a code tree: the children for bit 0 and bit 1 (0 = none; node
// 0 is the root, never a child) and the value of a code ending here.
struct TCCITTNode {
    int32_t Child[2] = {0, 0};
    int32_t Value = 0;
};
using TStateArray = std::vector<TCCITTNode>;

// The tree of one colour: its terminating and make-up codes, the make-up
// codes both colours share, the end-of-line code and the invalid codes.
TStateArray BuildCCITTTree(bool white);

// The codes of one colour: terminating, make-up, then the shared make-up
// codes.
const std::vector<TCCITTCode>& CCITTCodes(bool white);

// The tree of the mode codes and the end-of-line code.
TStateArray BuildCCITTModeTree();
