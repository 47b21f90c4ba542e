#pragma once
// The compression schemes of TIFF files: which kind a Compression tag names,
// and the decoder that unpacks each block (strip or tile) of that kind.
#include <cstdint>
#include <memory>

#include "codecs/decoder.h"
#include "imaging/image_properties.h"

TCompressionKind CompressionKindOf(uint32_t compressionTag);

// Raises the unsupported-compression message for kinds without a decoder
// (old-style JPEG with a message of its own).
void RequireDecodable(TCompressionKind kind);

// How the blocks of an image are unpacked.
struct TBlockDecoding {
    std::unique_ptr<TDecoder> Decoder;  // none for uncompressed data
    // Whether the decoder moves dest on past what it wrote, so that short
    // data shows.
    bool ReportsOutput = false;
    // Whether the bytes of each block must have their bit order reversed
    // before decoding (fill order 2).
    bool ReverseBits = false;
};

// Options are the T4Options tag; RowWidth is the width of a block in pixels.
// Block properties are read again at every block by the JPEG decoder and
// must outlive it. Raises like RequireDecodable, and for fax codes of other
// than one-bit samples.
TBlockDecoding MakeBlockDecoding(const TImageProperties& blockProperties, uint32_t options, int32_t rowWidth);
