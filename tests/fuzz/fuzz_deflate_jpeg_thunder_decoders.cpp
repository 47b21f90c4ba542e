// Arbitrary bytes through the decoders that are not run-length schemes:
// deflate, TIFF JPEG strips and ThunderScan. The first byte picks one; the
// bytes after it describe the call (see each function), the rest is packed
// data. Failures must be the decoders' exceptions; pointers must stay within
// their buffers. The JPEG seeds hold strips made with libjpeg as in
// tests/codecs/jpeg_strip_encoder.cpp, the deflate seeds zlib streams.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include "codecs/lz77_decoder.h"
#include "codecs/thunder_decoder.h"
#include "codecs/tiff_jpeg_decoder.h"
#include "platform/exceptions.h"
#include "platform/warning.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace {

// What plain zlib makes of one whole stream in Room bytes: the bytes it
// writes, and how far it moves both pointers.
struct TZlibStrip {
    std::vector<uint8_t> Output;
    size_t Consumed = 0;
};

// What libdeflate alone makes of it, when it decodes the whole stream with
// its checksum; nothing otherwise.
std::optional<TZlibStrip> InflatedWholeByLibdeflate(const std::vector<uint8_t>& packed, size_t room)
{
    TZlibStrip strip;
    strip.Output.resize(room);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    Require(decompressor != nullptr);
    size_t produced = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor, packed.data(), packed.size(),
                                                                   strip.Output.data(), room, &strip.Consumed, &produced);
    libdeflate_free_decompressor(decompressor);
    if (result != LIBDEFLATE_SUCCESS)
        return std::nullopt;
    strip.Output.resize(produced);
    return strip;
}

TZlibStrip InflatedByZlib(const std::vector<uint8_t>& packed, size_t room)
{
    TZlibStrip strip;
    strip.Output.resize(room);
    z_stream stream{};
    Require(inflateInit(&stream) == Z_OK);
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = uInt(packed.size());
    stream.next_out = strip.Output.data();
    stream.avail_out = uInt(room);
    inflate(&stream, Z_PARTIAL_FLUSH);
    strip.Consumed = size_t(stream.next_in - packed.data());
    strip.Output.resize(size_t(stream.next_out - strip.Output.data()));
    inflateEnd(&stream);
    return strip;
}

// Flags (bit 0 automatic reset, bit 1 finish instead of partial flush,
// bits 2-4 pieces - 1), output size (2 bytes), then the packed bytes, fed in
// that many pieces into one output as the PNG reader feeds its chunks. With
// the automatic reset each piece is a strip, which must come out exactly as
// plain zlib inflates it, or as libdeflate decodes it whole where zlib finds
// a code invalid that libdeflate takes and the checksum proves right.
void FuzzLZ77(TFuzzBytes& input)
{
    const uint32_t flags = input.Number(1);
    std::vector<uint8_t> output(input.Number(2));
    const std::vector<uint8_t> packed = input.Rest();
    const size_t pieces = ((flags >> 2) & 7) + 1;

    TLZ77Decoder decoder(flags & 2 ? Z_FINISH : Z_PARTIAL_FLUSH, flags & 1);
    decoder.BeginDecode();
    uint8_t* dest = output.data();
    for (size_t piece = 0; piece < pieces; ++piece) {
        const size_t first = packed.size() * piece / pieces;
        const std::vector<uint8_t> bytes(packed.begin() + first, packed.begin() + packed.size() * (piece + 1) / pieces);
        const uint8_t* source = bytes.data();
        const size_t room = size_t(output.data() + output.size() - dest);
        uint8_t* const start = dest;
        decoder.DecodeBlock(source, dest, int32_t(bytes.size()), int32_t(room));
        Require(source == bytes.data() + bytes.size() - decoder.InputLeft());
        Require(dest == output.data() + output.size() - decoder.OutputLeft());
        if (flags & 1) {
            const std::vector<uint8_t> produced(start, dest);
            const size_t consumed = size_t(source - bytes.data());
            const TZlibStrip zlib = InflatedByZlib(bytes, room);
            if (consumed != zlib.Consumed || produced != zlib.Output) {
                const std::optional<TZlibStrip> whole = InflatedWholeByLibdeflate(bytes, room);
                Require(whole && consumed == whole->Consumed && produced == whole->Output);
            }
        }
    }
    decoder.EndDecode();
}

// Row width and output size (2 bytes each), then the packed bytes.
void FuzzThunder(TFuzzBytes& input)
{
    const int32_t rowWidth = int32_t(input.Number(2) % 4096);
    std::vector<uint8_t> output(input.Number(2));
    const std::vector<uint8_t> packed = input.Rest();
    const uint8_t* source = packed.data();
    uint8_t* dest = output.data();
    TThunderDecoder(rowWidth).DecodeBlock(source, dest, int32_t(packed.size()), int32_t(output.size()));
    Require(source == packed.data() && dest == output.data());
}

// The image description (see below), the length of the JPEG tables (2 bytes),
// the tables, then the strip, decoded twice as two strips of the image.
void FuzzTIFFJPEG(TFuzzBytes& input)
{
    TImageProperties properties;
    properties.PixelWidth = int32_t(input.Number(2) % 1024);
    properties.PixelHeight = int32_t(input.Number(2) % 1024);
    properties.StripRowCounts = {input.Number(2) % 1024};
    properties.ColorModel = input.Number(1) % 2 ? clrYCbCr : clrRGB;
    properties.SampleCount = uint8_t(input.Number(1));
    properties.SampleBits = uint8_t(input.Number(1));
    properties.PlaneLayout = input.Number(1);
    const uint32_t subsampling = input.Number(2);
    if (subsampling != 0)
        properties.ChromaSubsampling = {uint8_t(subsampling), uint8_t(subsampling >> 8)};
    properties.LineBytes = input.Number(2) % 16384;
    const size_t bufferBytes = properties.LineBytes * (input.Number(1) % 64) + input.Number(1) % 4;
    properties.JpegTableData = input.Bytes(input.Number(2));
    const std::vector<uint8_t> strip = input.Rest();

    TTIFFJPEGDecoder decoder(properties);
    try {
        decoder.BeginDecode();
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<uint8_t> output(bufferBytes);
            const uint8_t* source = strip.data();
            uint8_t* dest = output.data();
            try {
                decoder.DecodeBlock(source, dest, int32_t(strip.size()), int32_t(output.size()));
            } catch (const Exception&) {
            }
            Require(source == strip.data() && dest == output.data());
            properties.RowCursor += properties.StripRowCounts[0];
        }
    } catch (const Exception&) {
    }
    decoder.EndDecode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool warningsSilenced = [] {
        SetWarningHandler([](const std::string&) {});
        return true;
    }();
    (void)warningsSilenced;
    TFuzzBytes input(data, size);
    switch (input.Number(1) % 3) {
    case 0:
        FuzzLZ77(input);
        break;
    case 1:
        FuzzTIFFJPEG(input);
        break;
    default:
        FuzzThunder(input);
        break;
    }
    return 0;
}
