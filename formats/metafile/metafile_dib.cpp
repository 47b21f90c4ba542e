/*
 * Turns a metafile's device-independent bitmap into an opaque cairo surface by wrapping it as a
 * bitmap file in memory and letting the bitmap file reader decode it. A packed bitmap is first cut
 * in two where its colour table ends, then takes the same path as one whose header and pixels
 * arrive apart. The claimed size is checked against a fixed limit and the amount of data before
 * decoding starts. Drawing then maps the record's row numbering onto the surface and passes the
 * picture to the device.
 */
#include "formats/metafile/metafile_dib.h"

#include <algorithm>
#include <vector>

#include "platform/bitmap.h"
#include "formats/bitmap/bitmap_file.h"
#include "platform/endian_bytes.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

namespace {

constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t FileHeaderSize = 14;
// Run-length pixels hold at most 255 pixels in a byte; no picture may claim
// more than its data could make.
constexpr uint64_t MostPixelsPerByte = 256;
constexpr uint64_t MaxPixels = uint64_t(1) << 26;

struct TDibSize {
    int64_t Width = 0;
    int64_t Height = 0;  // negative for top-down pictures
};

// The short header has unsigned 16-bit sides, the longer ones signed 32-bit sides; the casts to
// int32_t keep a top-down height negative.
std::optional<TDibSize> SizeOf(std::span<const uint8_t> info)
{
    const TEndianBytes fields(info.data(), info.size());
    const uint32_t headerSize = fields.Read32(0).value_or(0);
    if (headerSize == CoreHeaderSize && fields.Holds(0, CoreHeaderSize))
        return TDibSize{*fields.Read16(4), *fields.Read16(6)};
    if (headerSize < InfoHeaderSize || !fields.Holds(0, InfoHeaderSize))
        return std::nullopt;
    return TDibSize{int32_t(*fields.Read32(4)), int32_t(*fields.Read32(8))};
}

// The bytes of header, masks and colour table before a packed DIB's pixels.
std::optional<size_t> InfoSizeOf(std::span<const uint8_t> dib)
{
    const TEndianBytes fields(dib.data(), dib.size());
    const uint32_t headerSize = fields.Read32(0).value_or(0);
    const bool core = headerSize == CoreHeaderSize;
    if (!core && (headerSize < InfoHeaderSize || headerSize > dib.size()))
        return std::nullopt;
    const uint32_t bitCount = fields.Read16(core ? 10 : 14).value_or(0);
    const uint32_t compression = core ? 0 : fields.Read32(16).value_or(0);
    const uint32_t coloursUsed = core ? 0 : fields.Read32(32).value_or(0);
    uint64_t colours = coloursUsed;
    // Up to 8 bits a pixel, a zero count means a full table: 8 bits give 256 colours, so a 40-byte
    // header with 4-byte entries comes to 40 + 1024 = 1064 bytes.
    if (bitCount <= 8)
        colours = coloursUsed != 0 ? std::min<uint64_t>(coloursUsed, 256) : uint64_t(1) << bitCount;
    // Only the 40-byte header is followed by separate masks; longer headers hold them inside, so
    // adding them there would start the pixels too late.
    const uint64_t masks = headerSize == InfoHeaderSize && (compression == 3 || compression == 6)
                               ? (compression == 3 ? 12 : 16)
                               : 0;
    const uint64_t size = headerSize + masks + colours * (core ? 3 : 4);
    if (size > dib.size())
        return std::nullopt;
    return static_cast<size_t>(size);
}

std::shared_ptr<cairo_surface_t> SurfaceOf(const TBitmap& bitmap)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.Width(), bitmap.Height());
    // Owned before the status check, so that a surface in an error state is released too.
    std::shared_ptr<cairo_surface_t> owned(surface, cairo_surface_destroy);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<TBGRA> row(static_cast<size_t>(bitmap.Width()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        bitmap.ReadRowBGRA(y, row.data());
        auto* target = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (size_t x = 0; x < row.size(); ++x)
            target[x] = 0xFF000000u | uint32_t(row[x].R) << 16 | uint32_t(row[x].G) << 8 | row[x].B;
    }
    // Cairo needs the flush before its pixels are written directly and this mark afterwards, or it
    // may draw stale contents.
    cairo_surface_mark_dirty(surface);
    return owned;
}

}  // namespace

std::optional<TMetafilePicture> ReadMetafilePicture(std::span<const uint8_t> info, std::span<const uint8_t> bits)
{
    const std::optional<TDibSize> size = SizeOf(info);
    if (!size || size->Width <= 0 || size->Height == 0)
        return std::nullopt;
    const uint64_t pixels = uint64_t(size->Width) * uint64_t(std::abs(size->Height));
    // With 100 bytes of pixel data, for example, at most 101 * 256 = 25856 pixels are accepted.
    if (pixels > MaxPixels || pixels > (bits.size() + 1) * MostPixelsPerByte)
        return std::nullopt;

    std::vector<uint8_t> file(FileHeaderSize, 0);
    const uint64_t fileSize = FileHeaderSize + info.size() + bits.size();
    const uint64_t pixelOffset = FileHeaderSize + info.size();
    file[0] = 'B';
    file[1] = 'M';
    // Both fields are little-endian: after a 1064-byte header block the pixel offset is 1078,
    // stored as 0x36, 0x04, 0, 0.
    for (int i = 0; i < 4; ++i) {
        file[2 + i] = uint8_t(fileSize >> (8 * i));
        file[10 + i] = uint8_t(pixelOffset >> (8 * i));
    }
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), bits.begin(), bits.end());
    TMemoryStream stream(std::move(file));
    TBitmap bitmap;
    try {
        ReadBitmapFile(stream, bitmap);
    } catch (const Exception&) {
        return std::nullopt;
    }
    std::shared_ptr<cairo_surface_t> surface = SurfaceOf(bitmap);
    if (!surface)
        return std::nullopt;
    return TMetafilePicture{surface, bitmap.Width(), bitmap.Height(), size->Height > 0};
}

std::optional<TMetafilePicture> ReadPackedMetafilePicture(std::span<const uint8_t> dib)
{
    const std::optional<size_t> infoSize = InfoSizeOf(dib);
    if (!infoSize)
        return std::nullopt;
    return ReadMetafilePicture(dib.first(*infoSize), dib.subspan(*infoSize));
}

void DrawMetafilePicture(TMetafileDevice& device, const std::optional<TMetafilePicture>& picture, TRectF source,
                         const TRectF& destination, uint32_t rasterOp)
{
    if (!picture)
        return;
    // The height is taken before Top changes. In a picture 100 rows high, rows 10 to 30 from the
    // bottom become rows 70 to 90 from the top.
    if (picture->BottomUp) {
        const double height = source.Bottom - source.Top;
        source.Top = picture->Height - source.Top - height;
        source.Bottom = source.Top + height;
    }
    device.DrawPicture(picture->Surface.get(), source, destination, rasterOp);
}
