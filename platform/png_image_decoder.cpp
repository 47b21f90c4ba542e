/*
 * Decodes a PNG held in memory. TChunkReader hands out checked chunks in file order; the first
 * must be the header, which sizes the output buffer of TImageDataInflater. DecodePngImage then
 * feeds image data to the inflater and gathers palette and transparency until IEND, and passes the
 * inflated scanlines to ReconstructPngPixels. Malformed input leaves through RaiseInvalidPng as an
 * EInvalidGraphic exception. Chunks are views into the caller's bytes, which must stay alive
 * during the call.
 */
#include "platform/png_image_decoder.h"

#include <algorithm>
#include <string>

#include <zlib.h>

#include "platform/exceptions.h"
#include "platform/icon_png_scanlines.h"

namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr size_t kIhdrLength = 13;
// Length, type and CRC around the data of every chunk.
constexpr uint64_t kChunkFraming = 12;
constexpr uint64_t kMaxChunkLength = 0x7FFFFFFF;

uint32_t ReadBE32(const uint8_t* p)
{
    // Widened before shifting, because a byte of 128 or more shifted left by 24 does not fit a
    // signed int.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t ReadBE16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

struct TChunk {
    std::string_view Type;
    std::span<const uint8_t> Data;

    // Chunks whose type starts with a capital letter cannot be skipped.
    bool Critical() const { return (Type[0] & 0x20) == 0; }
};

// Walks the chunks after the signature, checking that each lies inside the
// data and that its CRC fits.
class TChunkReader {
public:
    explicit TChunkReader(std::span<const uint8_t> data) : FData(data)
    {
        if (!HasPngSignature(data))
            RaiseInvalidPng("the PNG signature is missing");
    }

    TChunk Next()
    {
        const uint64_t remaining = FData.size() - FPosition;
        if (remaining < kChunkFraming)
            RaiseInvalidPng("the data ends before the IEND chunk");
        const uint8_t* start = FData.data() + FPosition;
        const uint64_t length = ReadBE32(start);
        // The subtraction cannot wrap, since remaining was just found to be at least 12. With 30
        // bytes remaining, a length of 18 passes and 19 raises.
        if (length > kMaxChunkLength || length > remaining - kChunkFraming)
            RaiseInvalidPng("a chunk runs past the end of the data");
        const TChunk chunk{{reinterpret_cast<const char*>(start + 4), 4}, {start + 8, static_cast<size_t>(length)}};
        // The CRC covers the four type bytes and the data but not the length field, hence length +
        // 4.
        const uLong crc = crc32_z(0, start + 4, static_cast<size_t>(length + 4));
        if (crc != ReadBE32(start + 8 + length))
            RaiseInvalidPng("the CRC of chunk " + std::string(chunk.Type) + " is wrong");
        // Moves on only after the checks have passed. The 13 bytes of an IHDR chunk plus 12 of
        // framing take the position from 8 to 33.
        FPosition += static_cast<size_t>(length + kChunkFraming);
        return chunk;
    }

private:
    std::span<const uint8_t> FData;
    size_t FPosition = sizeof(kSignature);
};

bool ValidBitDepth(TPngColourType type, int depth)
{
    switch (type) {
    case TPngColourType::Gray: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case TPngColourType::Palette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case TPngColourType::RGB:
    case TPngColourType::GrayAlpha:
    case TPngColourType::RGBA: return depth == 8 || depth == 16;
    }
    return false;
}

// Accepts exactly the values of TPngColourType. ParseHeader asks this before casting the byte, so
// the switches over the enum meet named values.
bool KnownColourType(uint8_t type)
{
    return type == 0 || type == 2 || type == 3 || type == 4 || type == 6;
}

TPngHeader ParseHeader(const TChunk& chunk)
{
    if (chunk.Type != "IHDR" || chunk.Data.size() != kIhdrLength)
        RaiseInvalidPng("the IHDR chunk is missing");
    const uint8_t* data = chunk.Data.data();
    const uint32_t width = ReadBE32(data);
    const uint32_t height = ReadBE32(data + 4);
    // The limit also keeps later size arithmetic small: 4096 x 4096 pixels of 16-bit RGBA need 128
    // MiB plus one filter byte a row, which fits zlib's uInt counters.
    if (width == 0 || height == 0 || width > MaxPngSide || height > MaxPngSide)
        RaiseInvalidPng("the image size " + std::to_string(width) + " x " + std::to_string(height) +
                        " is out of range");
    if (!KnownColourType(data[9]))
        RaiseInvalidPng("unknown colour type " + std::to_string(data[9]));
    TPngHeader header;
    header.Width = static_cast<int>(width);
    header.Height = static_cast<int>(height);
    header.BitDepth = data[8];
    header.ColourType = static_cast<TPngColourType>(data[9]);
    if (!ValidBitDepth(header.ColourType, header.BitDepth))
        RaiseInvalidPng("bit depth " + std::to_string(header.BitDepth) + " does not suit colour type " +
                        std::to_string(data[9]));
    if (data[10] != 0 || data[11] != 0 || data[12] > 1)
        RaiseInvalidPng("unknown compression, filter or interlace method");
    header.Interlaced = data[12] == 1;
    return header;
}

void ReadPalette(const TPngHeader& header, const TChunk& chunk, TPngColours& colours)
{
    // Other colour types may suggest a palette for displays with few colours.
    if (header.ColourType != TPngColourType::Palette)
        return;
    const size_t count = chunk.Data.size() / 3;
    // Three bytes make an entry, so 768 bytes are the most. A second palette is refused because
    // the first has already filled Palette.
    if (chunk.Data.size() % 3 != 0 || count == 0 || count > 256 || !colours.Palette.empty())
        RaiseInvalidPng("the palette is not valid");
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* rgb = chunk.Data.data() + 3 * i;
        // Stored red first but kept blue first. Entries are opaque until a tRNS chunk sets their
        // alpha.
        colours.Palette.push_back({rgb[2], rgb[1], rgb[0], 255});
    }
}

void ReadTransparency(const TPngHeader& header, const TChunk& chunk, TPngColours& colours)
{
    const uint8_t* data = chunk.Data.data();
    switch (header.ColourType) {
    case TPngColourType::Palette:
        // A shorter chunk is fine: entries past its end keep alpha 255. As the comparison uses the
        // palette read so far, a non-empty tRNS chunk ahead of PLTE raises here.
        if (chunk.Data.size() > colours.Palette.size())
            RaiseInvalidPng("the transparency chunk does not fit the palette");
        for (size_t i = 0; i < chunk.Data.size(); ++i)
            colours.Palette[i].A = data[i];
        break;
    case TPngColourType::Gray:
        if (chunk.Data.size() != 2)
            RaiseInvalidPng("the transparency chunk is not valid");
        colours.HasKey = true;
        colours.Key = {ReadBE16(data), 0, 0};
        break;
    case TPngColourType::RGB:
        if (chunk.Data.size() != 6)
            RaiseInvalidPng("the transparency chunk is not valid");
        colours.HasKey = true;
        // The key stays at the stored bit depth, because it is compared with samples that have not
        // been scaled to 8 bits.
        colours.Key = {ReadBE16(data), ReadBE16(data + 2), ReadBE16(data + 4)};
        break;
    case TPngColourType::GrayAlpha:
    case TPngColourType::RGBA:
        break;  // they carry alpha already
    }
}

// Inflates the image data, which may be spread over several IDAT chunks, into
// a buffer of exactly the size the header implies. One spare byte tells data
// that is too long without ever inflating more than that.
class TImageDataInflater {
public:
    explicit TImageDataInflater(size_t expectedSize) : FExpected(expectedSize), FOutput(expectedSize + 1)
    {
        if (inflateInit(&FStream) != Z_OK)
            RaiseInvalidPng("the decompressor cannot start");
        FStream.next_out = FOutput.data();
        FStream.avail_out = static_cast<uInt>(FOutput.size());
    }
    ~TImageDataInflater() { inflateEnd(&FStream); }
    // The zlib state points back to its z_stream, and a copy would be ended twice.
    TImageDataInflater(const TImageDataInflater&) = delete;
    TImageDataInflater& operator=(const TImageDataInflater&) = delete;

    // Takes one chunk's worth of the stream. The inflate state carries over between calls, so the
    // stream may be split at whatever byte; input after its end is ignored.
    void Feed(std::span<const uint8_t> compressed)
    {
        FStream.next_in = const_cast<Bytef*>(compressed.data());
        FStream.avail_in = static_cast<uInt>(compressed.size());
        while (FStream.avail_in > 0 && !FFinished) {
            const int result = inflate(&FStream, Z_NO_FLUSH);
            // Space runs out only once the spare byte is written: with 100 bytes expected, the
            // 101st raises.
            if (FStream.avail_out == 0)
                RaiseInvalidPng("there is more image data than the image size needs");
            if (result == Z_STREAM_END)
                FFinished = true;
            else if (result != Z_OK)
                RaiseInvalidPng("the compressed image data is corrupt");
        }
    }

    // To be called once, after the last Feed, because it moves the buffer out. The resize drops
    // the spare byte.
    std::vector<uint8_t> Finish()
    {
        if (FStream.total_out != FExpected)
            RaiseInvalidPng("the image data is incomplete");
        FOutput.resize(FExpected);
        return std::move(FOutput);
    }

private:
    size_t FExpected;
    std::vector<uint8_t> FOutput;
    // Zeroed so that zlib uses its default allocator and finds no input when inflateInit runs.
    z_stream FStream{};
    bool FFinished = false;
};

}  // namespace

int TPngHeader::Channels() const
{
    switch (ColourType) {
    case TPngColourType::Gray:
    // A palette pixel stores a single index; its colour comes from the palette later.
    case TPngColourType::Palette: return 1;
    case TPngColourType::GrayAlpha: return 2;
    case TPngColourType::RGB: return 3;
    case TPngColourType::RGBA: return 4;
    }
    return 1;
}

void RaiseInvalidPng(std::string_view reason)
{
    throw EInvalidGraphic("PNG image is not valid: " + std::string(reason));
}

bool HasPngSignature(std::span<const uint8_t> data)
{
    // The size test has to come first, since the comparison reads 8 bytes of data.
    return data.size() >= sizeof(kSignature) && std::equal(std::begin(kSignature), std::end(kSignature), data.begin());
}

TPngHeader ReadPngHeader(std::span<const uint8_t> data)
{
    // The temporary reader may go before the chunk is parsed, as the chunk points into data and
    // not into the reader.
    return ParseHeader(TChunkReader(data).Next());
}

TPngImage DecodePngImage(std::span<const uint8_t> data)
{
    TChunkReader chunks(data);
    const TPngHeader header = ParseHeader(chunks.Next());
    TPngColours colours;
    TImageDataInflater inflater(PngImageDataSize(header));
    // Needs no end test of its own: Next raises when the data runs out before IEND. A second IHDR
    // ends up in the last branch, as its type is critical.
    for (TChunk chunk = chunks.Next(); chunk.Type != "IEND"; chunk = chunks.Next()) {
        if (chunk.Type == "IDAT")
            inflater.Feed(chunk.Data);
        else if (chunk.Type == "PLTE")
            ReadPalette(header, chunk, colours);
        else if (chunk.Type == "tRNS")
            ReadTransparency(header, chunk, colours);
        else if (chunk.Critical())
            RaiseInvalidPng("unexpected chunk " + std::string(chunk.Type));
    }
    if (header.ColourType == TPngColourType::Palette && colours.Palette.empty())
        RaiseInvalidPng("the palette is missing");
    // Kept in a named vector because the reconstruction undoes the filters in place.
    std::vector<uint8_t> scanlines = inflater.Finish();
    return {header, ReconstructPngPixels(header, colours, scanlines)};
}
