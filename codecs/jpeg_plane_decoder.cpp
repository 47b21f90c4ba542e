/*
 * Decodes a whole JPEG stream held in memory and copies one of its components into a plane of
 * bytes. Each DecodeBlock builds a fresh decompression object, reads the header, chooses the
 * output colour space, and then reads row by row into a scratch buffer from which one sample per
 * pixel is taken. Every codec call that can fail goes through Run, so an error leaves as an
 * exception and the destructor still releases the codec.
 */
#include "codecs/jpeg_plane_decoder.h"

#include <algorithm>
#include <vector>

#include "codecs/jpeg_errors.h"
#include "codecs/jpeg_strip_source.h"

namespace {

// libjpeg's decompression object from creation to destruction.
struct TDecompression {
    jpeg_decompress_struct Info{};
    TJPEGErrorManager Errors{};
    TJPEGStripSource Source{};

    TDecompression()
    {
        // The error manager goes in first, since creating the object already reports failures
        // through it.
        Info.err = InstallErrorManager(Errors, TLostDataWarnings::Ignored, TJPEGErrorText::LibraryMessage);
        RunCodecStep(Errors, [&] { jpeg_create_decompress(&Info); });
        // A plane is at most what the channel holds; nothing bigger is needed.
        Info.mem->max_memory_to_use = 256L << 20;
    }
    ~TDecompression() { jpeg_destroy_decompress(&Info); }
    TDecompression(const TDecompression&) = delete;
    TDecompression& operator=(const TDecompression&) = delete;

    template <class TStep>
    auto Run(TStep step)
    {
        return RunCodecStep(Errors, step);
    }
};

}  // namespace

TJPEGPlaneDecoder::TJPEGPlaneDecoder(int component, int rowBytes) : FComponent(component), FRowBytes(rowBytes) {}

void TJPEGPlaneDecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    if (packedSize <= 0 || unpackedSize <= 0 || FRowBytes <= 0)
        return;
    TDecompression jpeg;
    jpeg.Source.Data = source;
    jpeg.Source.Size = static_cast<size_t>(packedSize);
    InstallStripSource(jpeg.Info, jpeg.Source);
    jpeg.Run([&] { jpeg_read_header(&jpeg.Info, TRUE); });
    // Must stand between the two steps: reading the header sets a default colour space, and
    // starting the decompression fixes the choice.
    jpeg.Info.out_color_space = FComponent < 0 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg.Run([&] { jpeg_start_decompress(&jpeg.Info); });
    const size_t samples = jpeg.Info.output_components;
    const int width = std::min<int>(static_cast<int>(jpeg.Info.output_width), FRowBytes);
    // Whole rows only: 1000 bytes at 300 per row take 3 rows.
    const int rows = std::min<int>(static_cast<int>(jpeg.Info.output_height), unpackedSize / FRowBytes);
    const size_t component = FComponent < 0 ? 0 : static_cast<size_t>(FComponent);
    // Allocated outside the steps, so a jump out of the codec never passes over its destructor.
    std::vector<JSAMPLE> row(static_cast<size_t>(jpeg.Info.output_width) * samples);
    for (int y = 0; y < rows; ++y) {
        JSAMPROW rowPointer = row.data();
        jpeg.Run([&] { jpeg_read_scanlines(&jpeg.Info, &rowPointer, 1); });
        uint8_t* target = dest + static_cast<size_t>(y) * FRowBytes;
        // With RGB output the samples are interleaved in threes, so blue (component 2) of pixel 2
        // is at 2 * 3 + 2 = 8.
        for (int x = 0; x < width; ++x)
            target[x] = row[static_cast<size_t>(x) * samples + component];
    }
}
