/*
 * Decodes the 18 bytes at the start of a Targa file into header fields and tests whether their
 * values fit that format.
 */
#include "readers/targa_header.h"

#include "platform/endian_bytes.h"

namespace {

bool IsPixelDepth(uint8_t bits) { return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32; }

}  // namespace

TTargaHeader TTargaHeader::Parse(const std::array<uint8_t, Size>& bytes)
{
    const TEndianBytes fields(bytes.data(), bytes.size());
    TTargaHeader header;
    header.IDLength = bytes[0];
    header.ColorMapType = bytes[1];
    header.ImageType = bytes[2];
    // Both bytes lie inside the fixed 18, as do those at 12 and 14, so the reads are dereferenced
    // unchecked.
    header.ColorMapLength = *fields.Read16(5);
    header.ColorMapEntryBits = bytes[7];
    header.Width = *fields.Read16(12);
    header.Height = *fields.Read16(14);
    header.PixelDepth = bytes[16];
    header.Descriptor = bytes[17];
    return header;
}

size_t TTargaHeader::PixelBytes() const
{
    // Rounded up to whole bytes: 15 bits take (15 + 7) / 8 = 2.
    return IsPixelDepth(PixelDepth) ? (PixelDepth + 7u) / 8 : 0;
}

bool TTargaHeader::Plausible() const
{
    const bool knownType = ImageType <= 3 || IsRunLength();
    const bool mapEntry = ColorMapEntryBits == 15 || ColorMapEntryBits == 16 || ColorMapEntryBits == 24 ||
                          ColorMapEntryBits == 32;
    return knownType && ColorMapType <= 1 && mapEntry && IsPixelDepth(PixelDepth);
}
