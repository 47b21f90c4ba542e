#pragma once
// The chunk layer of PNG files, shared by the PNG reader and the icon loader:
// the signature, chunk headers with case-insensitive types, chunk data with
// its CRC, and the IHDR header. Faults are raised as EPngFault, whose kind
// lets each caller phrase the failure in its own words.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"
#include "platform/streams.h"

enum class TPngFault {
    NotPng,                  // no signature, no IHDR first, or an impossible size
    UnsupportedCompression,  // a compression method other than deflate
    ColourFormat,            // a colour type or bit depth PNG does not have
    ChunkLength,             // a chunk longer than PNG allows or than the file
    Crc,
    Palette,
    Transparency,
    Compression,             // the deflate data is corrupt
    ExtraData,               // the deflate data ends before the image or with bytes left
    Filter,
    CriticalChunk,
};

// The message says "PNG image is not valid: " and the reason.
class EPngFault : public EInvalidGraphic {
public:
    EPngFault(TPngFault kind, std::string_view reason);
    TPngFault Kind() const { return FKind; }

private:
    TPngFault FKind;
};

[[noreturn]] void RaisePngFault(TPngFault kind, std::string_view reason);

enum class TPngColourType : uint8_t { Gray = 0, RGB = 2, Palette = 3, GrayAlpha = 4, RGBA = 6 };

struct TPngHeader {
    int Width = 0;
    int Height = 0;
    int BitDepth = 0;
    TPngColourType ColourType = TPngColourType::Gray;
    uint8_t FilterMethod = 0;
    bool Interlaced = false;

    int Channels() const;
    int BitsPerPixel() const { return Channels() * BitDepth; }
};

inline constexpr size_t PngSignatureSize = 8;
bool HasPngSignature(std::span<const uint8_t> data);

// Validates the 13 bytes of an IHDR chunk.
TPngHeader ParsePngHeader(std::span<const uint8_t> data);

// Walks the chunks of a PNG stream. Lengths are checked before anything is
// read or allocated: beyond 2^31 - 1 or beyond the end of the stream.
class TPngChunkReader {
public:
    // The stream stands at the signature; raises NotPng without it.
    explicit TPngChunkReader(TStream& stream);

    // Reads the next length and type; false when the stream holds no further
    // chunk header.
    bool NextHeader();
    // Type comparison ignores letter case (bit 5 of every byte).
    bool Is(std::string_view type) const;
    // Bit 5 of the first type byte clear: a decoder may not skip the chunk.
    bool Critical() const { return (FType[0] & 0x20) == 0; }
    std::string TypeName() const { return {FType.begin(), FType.end()}; }
    uint32_t Length() const { return FLength; }
    // Whether the data and CRC lie inside the stream.
    bool DataComplete() const { return FDataComplete; }

    // The data with its CRC checked; raises ChunkLength for data cut off by
    // the end of the stream and Crc for a mismatch. Valid until the next read.
    std::span<const uint8_t> ReadData();
    // What the stream still holds of data cut off by its end (a cut-off
    // download); there is no CRC to check.
    std::span<const uint8_t> ReadCutData();
    // Passes over data and CRC unchecked.
    void SkipData();

private:
    bool StreamHolds(uint64_t count);

    TStream& FStream;
    int64_t FStreamSize = -1;  // as last asked
    uint32_t FLength = 0;
    bool FDataComplete = false;
    std::array<uint8_t, 4> FType{};
    std::vector<uint8_t> FData;
};

// Opens a chunk reader and reads the IHDR chunk that must come first.
TPngHeader ReadPngHeaderChunk(TPngChunkReader& chunks);
