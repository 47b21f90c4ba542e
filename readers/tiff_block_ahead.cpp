#include "readers/tiff_block_ahead.h"

#include <utility>

TBlockAhead::TBlockAhead(std::unique_ptr<TDecoder> decoder, TUnpack unpack)
    : FDecoder(std::move(decoder)), FUnpack(std::move(unpack))
{
    FDecoder->BeginDecode();
}

TBlockAhead::~TBlockAhead()
{
    if (FUnderWay.valid())
        FUnderWay.wait();
    try {
        FDecoder->EndDecode();
    } catch (...) {
        // Ending a decoder frees it; what it says then changes nothing.
    }
}

// One block at a time: one not taken is waited for first.
std::vector<uint8_t>& TBlockAhead::Packed()
{
    if (FUnderWay.valid())
        FUnderWay.wait();
    return FPacked;
}

void TBlockAhead::Start(uint32_t index, uint64_t declaredSize, size_t outputBytes)
{
    if (FUnderWay.valid())
        FUnderWay.wait();
    FOutput.resize(outputBytes);
    FIndex = index;
    FUnderWay = std::async(std::launch::async,
                           [this, declaredSize] { return FUnpack(FPacked, declaredSize, *FDecoder, FOutput); });
}

TBlockData TBlockAhead::Take(std::vector<uint8_t>& output)
{
    const TBlockData data = FUnderWay.get();
    FOutput.swap(output);
    return data;
}
