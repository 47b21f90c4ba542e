#pragma once
// A block of a TIFF image decoded on a thread of its own while the reading
// thread decodes the block before. Blocks of deflate data are whole streams
// of their own, and decoding them is most of what a large picture costs, so
// with a thread lent every other block is decoded here.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "codecs/decoder.h"

// What the data of a block gave.
struct TBlockData {
    uint32_t Rows;  // whole rows the data gave
    bool Damaged;   // the data was missing, cut or ended early
};

class TBlockAhead {
public:
    // Decodes Packed, data the file says is DeclaredSize bytes, into Output
    // (sized already) with the decoder.
    using TUnpack = std::function<TBlockData(const std::vector<uint8_t>& packed, uint64_t declaredSize,
                                             TDecoder& decoder, std::vector<uint8_t>& output)>;

    // Decoder is this thread's own, begun here and ended with it.
    TBlockAhead(std::unique_ptr<TDecoder> decoder, TUnpack unpack);
    // Waits for a block still under way.
    ~TBlockAhead();
    TBlockAhead(const TBlockAhead&) = delete;
    TBlockAhead& operator=(const TBlockAhead&) = delete;

    // Whether block Index was started and not yet taken.
    bool Holds(uint32_t index) const { return FUnderWay.valid() && FIndex == index; }
    // Where the data of the next block is read before Start.
    std::vector<uint8_t>& Packed();
    // Starts block Index, whose data Packed holds, into OutputBytes bytes.
    void Start(uint32_t index, uint64_t declaredSize, size_t outputBytes);
    // Waits for the block and swaps its output with Output; rethrows what
    // decoding it threw.
    TBlockData Take(std::vector<uint8_t>& output);

private:
    std::unique_ptr<TDecoder> FDecoder;
    TUnpack FUnpack;
    std::vector<uint8_t> FPacked;
    std::vector<uint8_t> FOutput;
    uint32_t FIndex = 0;
    std::future<TBlockData> FUnderWay;  // last: it goes first, while the buffers are still there
};
