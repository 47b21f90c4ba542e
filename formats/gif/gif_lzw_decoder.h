#pragma once
// The pixel source of one GIF frame: variable-width LZW codes read least
// significant bit first from the frame's sub-blocks, expanded through a
// table of 4096 entries.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TStream;

class TGIFLZWDecoder {
public:
    using TWarning = std::function<void(const char* message)>;

    // Raises "Invalid GIF data: code size above 11" for code sizes whose
    // clear code lies beyond the table.
    TGIFLZWDecoder(TStream& stream, int codeSize, TWarning warning);

    // The next palette index, or a negative value once the data has ended.
    // Raises "Circular decoder table entry" for tables whose chains loop.
    int NextPixel();
    // Moves the stream past the frame's terminator, wherever decoding ended.
    void SkipRestOfData();

private:
    static constexpr int TableSize = 4096;
    static constexpr int StackSize = 8192;

    void ResetTable();
    int FirstPixelAfterClear();
    int ExpandCode(int code);
    void AddTableEntry();
    void Push(int value);

    int ReadCode();
    bool LoadNextBlock();

    TStream& FStream;
    TWarning FWarning;
    int FCodeSize;
    int FClearCode;
    int FEndCode;
    int FCodeWidth = 0;
    int FWidthLimit = 0;
    int FNextFreeCode = 0;
    int FFirstCharacter = 0;
    int FPreviousCode = 0;
    bool FFresh = true;
    std::array<uint16_t, TableSize> FPrefix{};
    std::array<uint16_t, TableSize> FSuffix{};
    std::array<uint16_t, StackSize> FStack{};
    int FStackTop = 0;

    // Bits not yet taken, least significant first, from the current block.
    uint32_t FBits = 0;
    int FBitCount = 0;
    std::array<uint8_t, 255> FBlock{};
    size_t FBlockLength = 0;
    size_t FBlockPosition = 0;
    bool FDataEnded = false;
    bool FTerminatorSeen = false;
};
