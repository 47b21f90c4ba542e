/*
 * Reads PNG files chunk by chunk and validates the signature, the chunk bounds, the CRC and the
 * IHDR fields, raising EPngFault on bad input. A TPngChunkReader checks the signature when it is
 * built; after that, each successful NextHeader must be followed by one of ReadData, ReadCutData
 * or SkipData, which leaves the stream at the next header or at its end. NextHeader also works out
 * whether the chunk fits the stream, and the three data methods rely on that state.
 */
#include "formats/png/png_chunk_parsing.h"

#include <algorithm>

#include <zlib.h>

namespace {

constexpr uint8_t kSignature[PngSignatureSize] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr size_t kIhdrLength = 13;
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr size_t kCrcSize = 4;

uint32_t ReadBE32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Depths that PNG allows for each colour type. Palette images stop at 8 bits, as a palette has at
// most 256 entries.
bool ValidBitDepth(uint8_t type, int depth)
{
    switch (type) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

}  // namespace

EPngFault::EPngFault(TPngFault kind, std::string_view reason)
    : EInvalidGraphic("PNG image is not valid: " + std::string(reason)), FKind(kind)
{
}

void RaisePngFault(TPngFault kind, std::string_view reason)
{
    throw EPngFault(kind, reason);
}

int TPngHeader::Channels() const
{
    switch (ColourType) {
    case TPngColourType::Gray:
    case TPngColourType::Palette: return 1;
    case TPngColourType::GrayAlpha: return 2;
    case TPngColourType::RGB: return 3;
    case TPngColourType::RGBA: return 4;
    }
    // Reached only if ColourType holds a value outside the enumerators.
    return 1;
}

bool HasPngSignature(std::span<const uint8_t> data)
{
    return data.size() >= PngSignatureSize && std::equal(std::begin(kSignature), std::end(kSignature), data.begin());
}

// Checks the length first, since the fixed offsets below rely on 13 bytes. The filter method is
// handed on as read, so judging it is left to the caller.
TPngHeader ParsePngHeader(std::span<const uint8_t> data)
{
    if (data.size() != kIhdrLength)
        RaisePngFault(TPngFault::NotPng, "the IHDR chunk is missing");
    const uint32_t width = ReadBE32(data.data());
    const uint32_t height = ReadBE32(data.data() + 4);
    // The upper limit also makes the casts to int below lossless.
    if (width == 0 || height == 0 || width > kMaxChunkLength || height > kMaxChunkLength)
        RaisePngFault(TPngFault::NotPng, "the image size " + std::to_string(width) + " x " + std::to_string(height) +
                                             " is out of range");
    const uint8_t depth = data[8];
    const uint8_t type = data[9];
    // Unknown types are refused before the depth test, which would reject them too but blame the
    // bit depth. The cast to TPngColourType then yields a named enumerator.
    if (type != 0 && type != 2 && type != 3 && type != 4 && type != 6)
        RaisePngFault(TPngFault::ColourFormat, "unknown colour type " + std::to_string(type));
    if (!ValidBitDepth(type, depth))
        RaisePngFault(TPngFault::ColourFormat, "bit depth " + std::to_string(depth) + " does not suit colour type " +
                                                   std::to_string(type));
    if (data[10] != 0)
        RaisePngFault(TPngFault::UnsupportedCompression, "unknown compression method");
    if (data[12] > 1)
        RaisePngFault(TPngFault::NotPng, "unknown interlace method");
    TPngHeader header;
    header.Width = static_cast<int>(width);
    header.Height = static_cast<int>(height);
    header.BitDepth = depth;
    header.ColourType = static_cast<TPngColourType>(type);
    header.FilterMethod = data[11];
    header.Interlaced = data[12] == 1;
    return header;
}

TPngChunkReader::TPngChunkReader(TStream& stream) : FStream(stream)
{
    uint8_t signature[PngSignatureSize] = {};
    const size_t got = stream.Read(signature, sizeof(signature));
    // Only the bytes actually read are passed, so a stream shorter than the signature fails here
    // as well.
    if (!HasPngSignature({signature, got}))
        RaisePngFault(TPngFault::NotPng, "the PNG signature is missing");
}

bool TPngChunkReader::NextHeader()
{
    uint8_t header[8];
    // One to seven leftover bytes count as the end of the chunks, just like none.
    if (FStream.Read(header, sizeof(header)) != sizeof(header))
        return false;
    FLength = ReadBE32(header);
    // The type is stored before the length is judged so that the message names this chunk.
    std::copy(header + 4, header + 8, FType.begin());
    if (FLength > kMaxChunkLength)
        RaisePngFault(TPngFault::ChunkLength, "chunk " + TypeName() + " is longer than PNG allows");
    // The stream now stands at the data. For an IHDR right after the signature, position 16 plus
    // 13 data bytes and 4 CRC bytes needs a stream of at least 33 bytes.
    FDataComplete = StreamHolds(uint64_t{FLength} + kCrcSize);
    return true;
}

// The size is asked again only when a chunk seems to pass it, so a file
// that grows while it is read is followed as before; a file has thousands of
// image data chunks, and every question is a system call.
bool TPngChunkReader::StreamHolds(uint64_t count)
{
    const int64_t position = FStream.Position();
    if (position < 0)
        return false;
    const uint64_t end = static_cast<uint64_t>(position) + count;
    if (FStreamSize < 0 || end > static_cast<uint64_t>(FStreamSize))
        FStreamSize = FStream.Size();
    return FStreamSize >= 0 && end <= static_cast<uint64_t>(FStreamSize);
}

bool TPngChunkReader::Is(std::string_view type) const
{
    return type.size() == FType.size() &&
           std::equal(FType.begin(), FType.end(), type.begin(),
                      [](uint8_t a, char b) { return ((a ^ static_cast<uint8_t>(b)) & ~0x20) == 0; });
}

std::span<const uint8_t> TPngChunkReader::ReadData()
{
    if (!DataComplete())
        RaisePngFault(TPngFault::ChunkLength, "chunk " + TypeName() + " runs past the end of the data");
    // Data and CRC in one read.
    FData.resize(size_t{FLength} + kCrcSize);
    FStream.ReadBuffer(FData.data(), FData.size());
    // The CRC covers the type and the data but not the length. FData holds at least the four CRC
    // bytes, so its pointer is not null even for an empty chunk; zlib would restart the sum on a
    // null buffer.
    const uLong crc = crc32_z(crc32_z(0, FType.data(), FType.size()), FData.data(), FLength);
    if (crc != ReadBE32(FData.data() + FLength))
        RaisePngFault(TPngFault::Crc, "the CRC of chunk " + TypeName() + " is wrong");
    return {FData.data(), FLength};
}

std::span<const uint8_t> TPngChunkReader::ReadCutData()
{
    // Takes no more than the chunk's own data: with a length of 100 and 102 bytes left, it returns
    // 100 and drops the two CRC bytes. The seek to the end makes the next NextHeader answer false.
    FData.resize(std::min<uint64_t>(FLength, static_cast<uint64_t>(FStream.Remaining())));
    FStream.ReadBuffer(FData.data(), FData.size());
    FStream.Seek(0, soEnd);
    return FData;
}

void TPngChunkReader::SkipData()
{
    // A seek past a cut-off chunk would leave the stream beyond its end, so it goes to the end
    // instead.
    if (DataComplete())
        FStream.Seek(int64_t{FLength} + static_cast<int64_t>(kCrcSize), soCurrent);
    else
        FStream.Seek(0, soEnd);
}

TPngHeader ReadPngHeaderChunk(TPngChunkReader& chunks)
{
    // The order matters: Is and Length describe this chunk only after NextHeader succeeds, and
    // checking the length first keeps ReadData from loading a wrongly sized chunk. ReadData can
    // still raise ChunkLength or Crc.
    if (!chunks.NextHeader() || !chunks.Is("IHDR") || chunks.Length() != kIhdrLength)
        RaisePngFault(TPngFault::NotPng, "the IHDR chunk is missing");
    return ParsePngHeader(chunks.ReadData());
}
