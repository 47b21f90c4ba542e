// PNG files through the one PNG decoding path and both of its callers, the
// PNG reader and the icon loader's decoder. Every chunk CRC is made right
// first, so that the fuzzer's changes reach the header, the palette, the
// image data and the rows instead of stopping at the CRC test. Failures must
// be exceptions with a message; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

#include "platform/exceptions.h"
#include "formats/png/png_chunk_parsing.h"
#include "formats/png/png_image_decoder.h"
#include "platform/streams.h"
#include "platform/warning.h"
#include "formats/png/png_graphic.h"
#include "tests/fuzz/fuzz_alpha.h"
#include "tests/fuzz/fuzz_row_sink.h"

namespace {

uint32_t ReadBE32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Rewrites the CRC of every chunk that lies whole inside the bytes.
void RepairChunkCrcs(std::vector<uint8_t>& bytes)
{
    size_t position = PngSignatureSize;
    while (bytes.size() >= 12 && position <= bytes.size() - 12) {
        const uint64_t length = ReadBE32(bytes.data() + position);
        if (length > bytes.size() - 12 - position)
            return;
        uint8_t* crcField = bytes.data() + position + 8 + length;
        const uint32_t crc = static_cast<uint32_t>(crc32_z(0, bytes.data() + position + 4, length + 4));
        for (int i = 0; i < 4; ++i)
            crcField[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        position += length + 12;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TWarningHandler quiet = SetWarningHandler([](const std::string&) {});
    std::vector<uint8_t> bytes(data, data + size);
    RepairChunkCrcs(bytes);
    TMemoryStream stream(bytes);
    TPNGGraphic reader;
    reader.KeepAlpha = KeepsAlphaFor(size);
    try {
        reader.LoadFromStream(stream);
    } catch (const Exception&) {
    }
    try {
        DecodePngImage(bytes);
    } catch (const Exception&) {
    }
    TMemoryStream again(bytes);
    TPNGGraphic handing;
    TCheckingRowSink sink;
    handing.RowSink = &sink;
    handing.DecodeHelpers = DecodeHelpersFor(size);
    try {
        handing.LoadFromStream(again);
        sink.CheckComplete();
    } catch (const Exception&) {
    }
    return 0;
}
