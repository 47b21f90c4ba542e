#include <algorithm>
#include <vector>

#include "platform/conversion_notes.h"
#include "platform/alpha_blend.h"
#include "platform/bitmap.h"
#include "formats/bitmap/bitmap_file.h"
#include "formats/bitmap/bitmap_file_bitfields.h"
#include "formats/bitmap/bitmap_file_header.h"
#include "formats/bitmap/bitmap_rle.h"
#include "formats/jpeg/jpeg_image.h"
#include "formats/png/png_graphic.h"
#include "imaging/row_outlet.h"
#include "imaging/rows_from_the_end.h"
#include "imaging/srgb_conversion.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/streams.h"

namespace {

constexpr TChannelMasks Masks565{0xF800, 0x07E0, 0x001F, 0};

TPixelFormat PixelFormatFor(const TBitmapFileLayout& layout)
{
    switch (layout.BitCount) {
    case 1: return pf1bit;
    case 2:  // each index widened to four bits
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 24: return pf24bit;
    default: break;
    }
    if (layout.Compression == TBitmapCompression::None)
        return layout.BitCount == 16 ? pf15bit : pf32bit;
    if (layout.BitCount == 16 && layout.Masks == Masks565)
        return pf16bit;
    // Any other masks are expanded to 8 bits a channel.
    return layout.Masks.Alpha != 0 ? pf32bit : pf24bit;
}

// Whether the file's rows hold their pixels exactly as the bitmap's do.
bool RowsMatchBitmap(const TBitmapFileLayout& layout, TPixelFormat format)
{
    return (layout.Compression == TBitmapCompression::None && layout.BitCount != 2) || format == pf16bit;
}

int BitmapRowOf(const TBitmapFileLayout& layout, int fileRow)
{
    return layout.TopDown ? fileRow : layout.Height - 1 - fileRow;
}

void PrepareBitmap(TBitmap& bitmap, const TBitmapFileLayout& layout, TPixelFormat format)
{
    bitmap.ReleaseImage();
    bitmap.SetPixelFormat(format);
    bitmap.SetPalette(layout.Palette);
}

// The file's rows into the outlet's, each through Decode(fileRow, bitmapRow):
// in the order stored, or, for bottom-up rows that go over, from the end.
template <typename TDecode>
void ReadFileRows(TStream& stream, const TBitmapFileLayout& layout, TRowOutlet& outlet, TDecode decode)
{
    const auto place = [&](int row, uint8_t* bytes) {
        decode(bytes, outlet.Row(BitmapRowOf(layout, row)));
        outlet.RowDone();
    };
    const size_t rowBytes = static_cast<size_t>(FileRowSize(layout));
    if (outlet.HandsRowsOver() && !layout.TopDown)
        return ReadStoredRowsFromTheEnd(stream, rowBytes, layout.Height, place);
    std::vector<uint8_t> fileRow(rowBytes);
    for (int row = 0; row < layout.Height; ++row) {
        stream.ReadBuffer(fileRow.data(), fileRow.size());
        place(row, fileRow.data());
    }
}

void ReadMatchingRows(TStream& stream, const TBitmapFileLayout& layout, TRowOutlet& outlet, size_t rowSize)
{
    ReadFileRows(stream, layout, outlet,
                 [&](const uint8_t* fileRow, uint8_t* out) { std::copy_n(fileRow, rowSize, out); });
}

// Each 2-bit index becomes a 4-bit one, two of them a byte.
void ReadTwoBitRows(TStream& stream, const TBitmapFileLayout& layout, TRowOutlet& outlet)
{
    ReadFileRows(stream, layout, outlet, [&](const uint8_t* fileRow, uint8_t* out) {
        for (int x = 0; x < layout.Width; ++x) {
            const int index = (fileRow[static_cast<size_t>(x / 4)] >> (6 - 2 * (x % 4))) & 3;
            out[x / 2] = static_cast<uint8_t>(x % 2 == 0 ? index << 4 : out[x / 2] | index);
        }
    });
}

void ReadBitfieldRows(TStream& stream, const TBitmapFileLayout& layout, TRowOutlet& outlet, const TBitmap& bitmap)
{
    const TBitfieldsRowDecoder decoder(layout.Masks, layout.BitCount);
    TRowPacker packer(bitmap.PixelFormat(), bitmap.Palette());
    std::vector<TBGRA> pixels(static_cast<size_t>(layout.Width));
    ReadFileRows(stream, layout, outlet, [&](const uint8_t* fileRow, uint8_t* out) {
        decoder.Decode(fileRow, layout.Width, pixels.data());
        packer.Pack(pixels.data(), layout.Width, out);
    });
}

// Whether any pixel of a 32-bit bitmap has a fourth byte other than 0.
bool AnyAlphaSet(const TBitmap& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (row[4 * x + 3] != 0)
                return true;
    }
    return false;
}

// Whatever the file marks transparent comes out white, and the bitmap is then
// opaque, since drawing and ReadRowBGRA take every pixel as opaque.
void CompositeOverWhite(TBitmap& bitmap)
{
    uint8_t lowest = 255;
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* pixel = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, pixel += 4) {
            lowest = std::min(lowest, pixel[3]);
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = Blend(pixel[channel], 255, pixel[3]);
            pixel[3] = 255;
        }
    }
    NoteCoverage(lowest);
}

// Runs cover at most 255 pixels per two bytes; only delta skips go further.
// A tiny file claiming a huge run-length picture is refused before the
// bitmap is allocated, so it cannot make the reader take gigabytes.
void CheckRunLengthSize(const TBitmapFileLayout& layout, uint64_t dataBytes)
{
    constexpr uint64_t AlwaysAllowedPixels = uint64_t{4} << 20;
    constexpr uint64_t PixelsPerByte = 2048;
    const uint64_t pixels = uint64_t(layout.Width) * uint64_t(layout.Height);
    if (pixels > AlwaysAllowedPixels && pixels / PixelsPerByte > dataBytes)
        throw EInvalidGraphic(SInvalidBitmap);
}

// Through the header's profile, before transparency is laid over white.
// 15- and 16-bit pixels cannot hold the converted colours: they are widened
// to 24 bits first.
void ConvertToSRGB(TBitmap& bitmap, const std::vector<uint8_t>& profile)
{
    if (profile.empty())
        return;
    if (bitmap.PixelFormat() == pf15bit || bitmap.PixelFormat() == pf16bit)
        bitmap.SetPixelFormat(pf24bit);
    ConvertBitmapToSRGB(bitmap, profile);
}

}  // namespace

// The pixel data is a whole JPEG or PNG file, decoded by its own reader.
void ReadEmbeddedFile(TStream& stream, const TBitmapFileLayout& layout, TBitmap& bitmap)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(layout.PixelDataBytes));
    stream.ReadBuffer(bytes.data(), bytes.size());
    TMemoryStream embedded(std::move(bytes));
    if (layout.Compression == TBitmapCompression::Jpeg) {
        TJPEGImage jpeg;
        jpeg.LoadFromStream(embedded);
        bitmap.Assign(jpeg);
        return;
    }
    TPNGGraphic png;
    png.LoadFromStream(embedded);
    bitmap.Assign(png);
}

// Rows go over only where each row stands on its own: not run-length data
// (deltas skip across rows), not through a profile, and not 32-bit pixels,
// whose fourth byte counts as alpha only if any pixel of the picture sets it.
bool RowsCanGoOver(const TBitmapFileLayout& layout, TPixelFormat format)
{
    return !IsRunLength(layout.Compression) && layout.Profile.empty() && format != pf32bit;
}

void ReadBitmapFile(TStream& stream, TBitmap& bitmap, TRowSink* sink)
{
    const TBitmapFileLayout layout = ReadBitmapFileHeaders(stream);
    if (IsEmbeddedFile(layout.Compression))
        return ReadEmbeddedFile(stream, layout, bitmap);
    const TPixelFormat format = PixelFormatFor(layout);
    if (IsRunLength(layout.Compression))
        CheckRunLengthSize(layout, uint64_t(layout.PixelDataBytes));
    PrepareBitmap(bitmap, layout, format);
    TRowOutlet outlet(bitmap, RowsCanGoOver(layout, format) ? sink : nullptr);
    outlet.SetSize(layout.Width, layout.Height);
    ReadingPart("pixel data", [&] {
        if (IsRunLength(layout.Compression))
            DecodeRle(stream, layout.PixelDataBytes, bitmap);
        else if (RowsMatchBitmap(layout, format))
            ReadMatchingRows(stream, layout, outlet, bitmap.RowSize());
        else if (layout.BitCount == 2)
            ReadTwoBitRows(stream, layout, outlet);
        else
            ReadBitfieldRows(stream, layout, outlet, bitmap);
    });
    ConvertToSRGB(bitmap, layout.Profile);
    // Alpha that is 0 throughout is the filler of writers that know no alpha.
    if (format == pf32bit && AnyAlphaSet(bitmap))
        CompositeOverWhite(bitmap);
}
