#pragma once
// The block structure of Paint Shop Pro files: the 36-byte file header, the
// block headers ("~BK" mark, type, lengths) and the general image attributes.
// All numbers are little-endian; version 3 block headers carry one length
// more, and later versions put a chunk length before most bodies.
#include <cstdint>

class TStream;

enum TPSPBlockType : uint16_t {
    pbImageAttributes = 0,
    pbPalette = 2,
    pbLayerBank = 3,
    pbLayer = 4,
    pbChannel = 5,
};

struct TPSPBlock {
    uint8_t Mark = 0;  // the first byte of the block mark, "~" in valid blocks
    uint16_t Type = 0;
    uint32_t Length = 0;  // of the body after the header
    int64_t BodyStart = 0;

    int64_t End() const { return BodyStart + Length; }
};

struct TPSPAttributes {
    int32_t Width = 0;
    int32_t Height = 0;
    double Resolution = 0;
    uint8_t ResolutionUnit = 0;
    uint16_t Compression = 0;
    uint16_t BitDepth = 0;
    uint8_t Grey = 0;
};

inline constexpr int PSPFileHeaderSize = 36;

uint16_t ReadPSP16(TStream& stream);
uint32_t ReadPSP32(TStream& stream);

// The major version when the first 36 bytes are a file header (signature
// compared without regard to case), else 0. Reads the 36 bytes.
uint16_t ReadPSPFileHeader(TStream& stream);

// False at the end of the stream, without reading.
bool ReadPSPBlockHeader(TStream& stream, uint16_t majorVersion, TPSPBlock& block);

// The body of the attributes block, from its start.
TPSPAttributes ReadPSPAttributes(TStream& stream, uint16_t majorVersion);
