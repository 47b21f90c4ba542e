#pragma once
// The run-length schemes of PackBits (TIFF, Photoshop), PCX, SGI, Dr. Halo
// CUT, Paint Shop Pro and Alias/Wavefront RLA. They trust the packed data and
// raise nothing: a corrupt stream gives wrong pixels, not an error. But no
// packet reads before source + packedSize or writes past dest +
// unpackedSize bytes: a packet crossing either end is cut there, and
// decoding stops when the packed bytes are used up. None of them packs:
// EncodeBlock does nothing, not even setting bytesStored.
#include <cstdint>

#include "codecs/decoder.h"

// Stops when unpackedSize bytes are produced or the packed bytes are used up.
// A run whose value byte is missing stores nothing.
class TPackbitsRLEDecoder : public TDecoder {
public:
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;
    void EncodeBlock(const uint8_t*, uint8_t*, uint32_t, uint32_t&) override {}
};

// Stops when unpackedSize bytes are produced or the packed bytes are used up.
class TPCXRLEDecoder : public TDecoder {
public:
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;
    void EncodeBlock(const uint8_t*, uint8_t*, uint32_t, uint32_t&) override {}
};

// One row per call, ending at its terminating header. With a sample width of
// 8 the units are bytes, otherwise big-endian 16-bit samples that are stored
// as read (the colour manager swaps them); unpackedSize is in bytes either way.
class TSGIRLEDecoder : public TDecoder {
public:
    explicit TSGIRLEDecoder(uint8_t sampleWidth) : FSampleWidth(sampleWidth) {}
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;
    void EncodeBlock(const uint8_t*, uint8_t*, uint32_t, uint32_t&) override {}

private:
    uint8_t FSampleWidth;
};

// One row per call on a buffer of all rows: skips the row's 2-byte length,
// decodes to the terminating header and moves source just past it, to the
// next row. Packets that overflow the output are still read, so source lands
// on the next row even in a corrupt row.
class TCUTRLEDecoder : public TDecoder {
public:
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;
    void EncodeBlock(const uint8_t*, uint8_t*, uint32_t, uint32_t&) override {}
};

// Stops when the packed bytes are used up or the output is full.
class TPSPRLEDecoder : public TDecoder {
public:
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;
    void EncodeBlock(const uint8_t*, uint8_t*, uint32_t, uint32_t&) override {}
};

// Stops when the packed bytes are used up or the output is full.
class TRLADecoder : public TDecoder {
public:
    void DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize) override;
    void EncodeBlock(const uint8_t*, uint8_t*, uint32_t, uint32_t&) override {}
};
