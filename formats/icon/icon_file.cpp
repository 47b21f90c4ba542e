/*
 * Finds the best image in an icon or cursor file and decodes it, or writes a file with one image.
 * Reading goes through the directory first, then looks at the head of each image to compare sizes
 * and depths, and reads in full only the one chosen. Bitmap data goes to the DIB functions and PNG
 * data to the PNG decoder, told apart by the signature. Reading moves the stream about and leaves
 * it behind the chosen image, which need not be the end of the file.
 */
#include "formats/icon/icon_file.h"

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/byte_order.h"
#include "formats/icon/icon_dib.h"
#include "platform/messages.h"
#include "formats/png/png_image_decoder.h"
#include "platform/streams.h"

namespace {

constexpr size_t kDirectoryHeaderSize = 6;
constexpr size_t kDirectoryEntrySize = 16;
constexpr uint16_t kIconType = 1;
constexpr uint16_t kCursorType = 2;
// A bitmap header, or the PNG signature with the IHDR chunk (33 bytes).
constexpr size_t kImageHeadSize = 40;
// Far above any real icon image; guards the memory a corrupt size would take.
constexpr uint32_t kMaxImageBytes = 64u << 20;
// The directory stores 256 as 0 and cannot tell larger sizes.
constexpr int kDirectorySideLimit = 256;

[[noreturn]] void RaiseInvalidIcon()
{
    throw EInvalidGraphic(SInvalidIcon);
}

struct TImageLocation {
    int64_t Position = 0;  // in the stream
    uint32_t Size = 0;
};

std::vector<TImageLocation> ReadDirectory(TStream& stream)
{
    // Offsets in the directory count from here, so an icon may lie in the middle of a longer
    // stream.
    const int64_t fileStart = stream.Position();
    const int64_t fileSize = stream.Size() - fileStart;
    uint8_t header[kDirectoryHeaderSize];
    stream.ReadBuffer(header, sizeof(header));
    const uint16_t type = ReadLE16(header + 2);
    const uint16_t count = ReadLE16(header + 4);
    if (ReadLE16(header) != 0 || (type != kIconType && type != kCursorType) || count == 0)
        RaiseInvalidIcon();

    // The count has 16 bits, so this takes at most 65535 * 16 bytes, about 1 MB.
    std::vector<uint8_t> entries(count * kDirectoryEntrySize);
    stream.ReadBuffer(entries.data(), entries.size());
    std::vector<TImageLocation> locations;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = entries.data() + i * kDirectoryEntrySize;
        const uint32_t size = ReadLE32(entry + 8);
        const uint32_t offset = ReadLE32(entry + 12);
        // One bad entry refuses the whole file, even if the other images could be read.
        if (size == 0 || size > kMaxImageBytes)
            RaiseInvalidIcon();
        // Added in 64 bits: an offset near 4 GB plus the size would wrap in 32 bits and pass the
        // test.
        if (int64_t{offset} + size > fileSize)
            throw EReadError(FormatMessage(SFileEndsWithin, {"image data"}));
        locations.push_back({fileStart + offset, size});
    }
    return locations;
}

std::vector<uint8_t> ReadBytes(TStream& stream, int64_t position, size_t count)
{
    stream.SetPosition(position);
    std::vector<uint8_t> bytes(count);
    stream.ReadBuffer(bytes.data(), count);
    return bytes;
}

TIconImageInfo InspectImage(TStream& stream, const TImageLocation& location)
{
    // An entry shorter than 40 bytes gives a shorter head, which ReadDibInfo refuses if it is a
    // bitmap.
    const std::vector<uint8_t> head =
        ReadBytes(stream, location.Position, std::min<size_t>(location.Size, kImageHeadSize));
    if (!HasPngSignature(head))
        return ReadDibInfo(head, location.Size);
    const TPngHeader png = ReadPngHeader(head);
    // The same limit as for bitmaps, applied before any pixels are decoded.
    if (png.Width > MaxIconSide || png.Height > MaxIconSide)
        RaiseInvalidIcon();
    return {png.Width, png.Height, png.BitsPerPixel()};
}

// Size goes before depth: 48 x 48 at 8 bits beats 32 x 32 at 32 bits, as 2304 pixels are more than
// 1024. Full equals answer false, so the first of them in the file stays chosen.
bool Preferred(const TIconImageInfo& candidate, const TIconImageInfo& best)
{
    const int64_t candidateArea = int64_t{candidate.Width} * candidate.Height;
    const int64_t bestArea = int64_t{best.Width} * best.Height;
    if (candidateArea != bestArea)
        return candidateArea > bestArea;
    return candidate.BitsPerPixel > best.BitsPerPixel;
}

TIconImage DecodeImage(const std::vector<uint8_t>& bytes)
{
    if (!HasPngSignature(bytes))
        return DecodeDibImage(bytes);
    TPngImage png = DecodePngImage(bytes);
    return {png.Header.Width, png.Header.Height, std::move(png.Pixels)};
}

uint8_t DirectorySide(int side)
{
    // 48 is stored as 48, while 256 and 1024 both become 0; the true size is then found in the
    // bitmap header alone.
    return side >= kDirectorySideLimit ? 0 : static_cast<uint8_t>(side);
}

std::vector<uint8_t> SingleImageDirectory(const TIconImage& image, uint32_t imageBytes)
{
    std::vector<uint8_t> out;
    AppendLE16(out, 0);
    AppendLE16(out, kIconType);
    AppendLE16(out, 1);
    out.push_back(DirectorySide(image.Width));
    out.push_back(DirectorySide(image.Height));
    out.push_back(0);  // colour count: none for 32 bits
    out.push_back(0);  // reserved
    AppendLE16(out, 1);   // planes
    AppendLE16(out, 32);  // bits per pixel
    AppendLE32(out, imageBytes);
    // The image follows the directory directly, at byte 6 + 16 = 22, so WriteIconFile must write
    // the two without a gap.
    AppendLE32(out, kDirectoryHeaderSize + kDirectoryEntrySize);
    return out;
}

}  // namespace

TIconImage ReadIconFile(TStream& stream)
{
    std::vector<TImageLocation> locations;
    ReadingPart("image directory", [&] { locations = ReadDirectory(stream); });
    size_t chosen = 0;
    // There is a first location, because ReadDirectory refuses a count of 0.
    TIconImageInfo best = InspectImage(stream, locations[0]);
    for (size_t i = 1; i < locations.size(); ++i) {
        const TIconImageInfo info = InspectImage(stream, locations[i]);
        if (Preferred(info, best)) {
            best = info;
            chosen = i;
        }
    }
    return DecodeImage(ReadBytes(stream, locations[chosen].Position, locations[chosen].Size));
}

void WriteIconFile(TStream& stream, const TIconImage& image)
{
    // Encoded before anything is written, since the directory in front needs the size of the
    // bitmap.
    const std::vector<uint8_t> bitmap = EncodeDibImage(image);
    const std::vector<uint8_t> directory = SingleImageDirectory(image, static_cast<uint32_t>(bitmap.size()));
    stream.WriteBuffer(directory.data(), directory.size());
    stream.WriteBuffer(bitmap.data(), bitmap.size());
}
