/*
 * Decodes the header structures of a Paint Shop Pro file field by field, so struct padding plays
 * no part. The caller keeps the order: the file header comes first, and its major version then
 * decides in the block and attribute readers which length fields are present. Each reader leaves
 * the stream right behind what it read.
 */
#include "readers/psp_blocks.h"

#include <cctype>
#include <cstring>

#include "platform/endian_bytes.h"
#include "platform/streams.h"

namespace {

constexpr char Signature[] = "Paint Shop Pro Image File";
constexpr size_t AttributesSize = 42;

}  // namespace

uint16_t ReadPSP16(TStream& stream)
{
    uint8_t bytes[2];
    stream.ReadBuffer(bytes, sizeof bytes);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t ReadPSP32(TStream& stream)
{
    // Two statements fix the order of the reads; within one expression the halves could be read
    // either way round.
    const uint32_t low = ReadPSP16(stream);
    return low | (uint32_t{ReadPSP16(stream)} << 16);
}

uint16_t ReadPSPFileHeader(TStream& stream)
{
    uint8_t header[PSPFileHeaderSize];
    stream.ReadBuffer(header, sizeof header);
    for (size_t i = 0; i < std::strlen(Signature); ++i)
        if (std::tolower(header[i]) != std::tolower(static_cast<unsigned char>(Signature[i])))
            return 0;
    // Versions below 3 get the same 0 as a file with a foreign signature.
    const uint16_t major = TEndianBytes(header, sizeof header).Read16(32).value_or(0);
    return major >= 3 ? major : 0;
}

bool ReadPSPBlockHeader(TStream& stream, uint16_t majorVersion, TPSPBlock& block)
{
    if (stream.Remaining() <= 0)
        return false;
    uint8_t mark[4];
    stream.ReadBuffer(mark, sizeof mark);
    block.Mark = mark[0];
    block.Type = ReadPSP16(stream);
    if (majorVersion == 3)
        ReadPSP32(stream);  // the initial length, which only version 3 has
    block.Length = ReadPSP32(stream);
    // Taken after the last length field, so that End() also holds for the longer version 3
    // headers.
    block.BodyStart = stream.Position();
    return true;
}

TPSPAttributes ReadPSPAttributes(TStream& stream, uint16_t majorVersion)
{
    if (majorVersion >= 4)
        ReadPSP32(stream);  // chunk length
    uint8_t bytes[AttributesSize];
    stream.ReadBuffer(bytes, sizeof bytes);
    const TEndianBytes fields(bytes, sizeof bytes);
    TPSPAttributes attributes;
    // The offsets read below lie inside the 42 bytes, so the optionals hold a value and can be
    // dereferenced.
    attributes.Width = static_cast<int32_t>(*fields.Read32(0));
    attributes.Height = static_cast<int32_t>(*fields.Read32(4));
    const uint64_t resolutionBits = *fields.Read32(8) | (uint64_t{*fields.Read32(12)} << 32);
    std::memcpy(&attributes.Resolution, &resolutionBits, sizeof attributes.Resolution);
    attributes.ResolutionUnit = bytes[16];
    attributes.Compression = *fields.Read16(17);
    attributes.BitDepth = *fields.Read16(19);
    attributes.Grey = bytes[27];
    return attributes;
}
