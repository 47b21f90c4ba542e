#pragma once
// Looking into GIF data without the GIF object's own code: the expected
// cube colours and a splitter of the compressed data into codes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;

// Where the code size byte of a single-frame file with a 256-entry local
// table lies: header 13 bytes, image descriptor 10, colour table 768.
inline constexpr size_t SingleFrameDataOffset = 13 + 10 + 768;

// The cube value a channel maps to, from the band table of the reduction:
// 0..47 -> 0, 48..98 -> 51, 99..149 -> 102, 150..200 -> 153,
// 201..251 -> 204, 252..255 -> 255.
uint8_t CubeValue(uint8_t channel);
// Every channel of red, green, blue bytes through CubeValue.
std::vector<uint8_t> CubeColours(const std::vector<uint8_t>& rgb);
// A 48 x 36 24-bit bitmap of every combination of the band edges 0, 47, 48,
// 98, 99, 149, 150, 200, 201, 251, 252 and 255.
std::unique_ptr<TBitmap> BandEdgesBitmap();

struct TCodeStream {
    int CodeSize = 0;
    std::vector<int> Codes;
    std::vector<int> Widths;  // the width each code was read at
    std::vector<size_t> BlockSizes;
    size_t End = 0;  // offset behind the block terminator
};
// Reads the code size byte and the sub-blocks from Offset up to the empty
// terminator block, and cuts the data into codes up to the end code, widening
// and resetting the width as a decoder does.
TCodeStream ReadCodeStream(const std::vector<uint8_t>& file, size_t offset);
