#include "codecs/tiff_jpeg_decoder.h"

#include <algorithm>
#include <cstring>

#include "codecs/bounded_buffers.h"
#include "codecs/decoder_messages.h"
#include "codecs/jpeg_errors.h"
#include "codecs/jpeg_strip_source.h"

struct TTIFFJPEGDecoder::TLibrary {
    jpeg_decompress_struct Info{};
    TJPEGErrorManager Errors{};
    TJPEGStripSource Source{};

    ~TLibrary() { jpeg_destroy_decompress(&Info); }

    template <class TStep>
    auto Run(TStep step)
    {
        return RunCodecStep(Errors, step);
    }

    void SetData(const uint8_t* data, size_t size)
    {
        Source.Data = data;
        Source.Size = size;
        Source.Ended = false;
    }
};

TTIFFJPEGDecoder::TTIFFJPEGDecoder(const TImageProperties& properties)
    : FProperties(properties), FTables(properties.JpegTableData)
{
}

TTIFFJPEGDecoder::~TTIFFJPEGDecoder() = default;

void TTIFFJPEGDecoder::BeginDecode()
{
    FLibrary = std::make_unique<TLibrary>();
    TLibrary& library = *FLibrary;
    library.Info.err =
        InstallErrorManager(library.Errors, TLostDataWarnings::Ignored, TJPEGErrorText::LibraryMessage);
    library.Run([&] { jpeg_create_decompress(&library.Info); });
    const std::vector<uint8_t>& subsampling = FProperties.ChromaSubsampling;
    FHorizontalSampling = subsampling.size() >= 2 ? subsampling[0] : 1;
    FVerticalSampling = subsampling.size() >= 2 ? subsampling[1] : 1;
    InstallStripSource(library.Info, library.Source);
    if (!FTables.empty())
        LoadTables();
}

// The tables stay in the library object for every strip.
void TTIFFJPEGDecoder::LoadTables()
{
    TLibrary& library = *FLibrary;
    library.SetData(FTables.data(), FTables.size());
    if (library.Run([&] { return jpeg_read_header(&library.Info, FALSE); }) != JPEG_HEADER_TABLES_ONLY)
        RaiseCompressionError(SBogusJPEGTables);
}

void TTIFFJPEGDecoder::DecodeBlock(const uint8_t*& source, uint8_t*& dest, int32_t packedSize, int32_t unpackedSize)
{
    if (!FLibrary)
        BeginDecode();
    TLibrary& library = *FLibrary;
    jpeg_decompress_struct& info = library.Info;
    library.Run([&] { jpeg_abort_decompress(&info); });  // the previous strip, not the tables
    library.SetData(source, SizeOrNothing(packedSize));
    library.Run([&] { jpeg_read_header(&info, TRUE); });
    CheckStrip();
    ChooseColourSpaces();
    library.Run([&] { jpeg_start_decompress(&info); });
    ReadRows(dest, RowsWanted(unpackedSize));
}

void TTIFFJPEGDecoder::EndDecode()
{
    FLibrary.reset();
}

void TTIFFJPEGDecoder::CheckStrip() const
{
    const jpeg_decompress_struct& info = FLibrary->Info;
    const int64_t rowsLeft = int64_t(FProperties.PixelHeight) - FProperties.RowCursor;
    const int64_t stripRows = FProperties.StripRowCounts.empty() ? rowsLeft : FProperties.StripRowCounts[0];
    if (int64_t(info.image_width) != FProperties.PixelWidth || int64_t(info.image_height) != std::min(stripRows, rowsLeft))
        RaiseCompressionError(SImproperJPEGStripSize);

    const bool interleaved = FProperties.PlaneLayout == 1;
    if (info.num_components != (interleaved ? FProperties.SampleCount : 1))
        RaiseCompressionError(SImproperJPEGComponentCount);
    if (info.data_precision != FProperties.SampleBits)
        RaiseCompressionError(SImproperJPEGPrecision);

    // The YCbCr subsampling tag must describe the data: chroma may be
    // subsampled only in the first component of interleaved data. Other
    // layouts have no such tag, and the library brings every component
    // (the K of Adobe's YCCK, say) to full size.
    if (FProperties.ColorModel != clrYCbCr)
        return;
    for (int component = 0; component < info.num_components; ++component) {
        const bool chroma = interleaved && component == 0;
        const jpeg_component_info& sampling = info.comp_info[component];
        if (sampling.h_samp_factor != (chroma ? FHorizontalSampling : 1) ||
            sampling.v_samp_factor != (chroma ? FVerticalSampling : 1))
            RaiseCompressionError(SImproperJPEGSampling);
    }
}

// The image's photometric interpretation says what the samples are, not the
// markers of the data (strips usually have none, and the library would take
// three components for YCbCr). YCbCr becomes blue, green, red; Adobe's YCCK
// (which only the data tells from CMYK) becomes the CMYK it was made from;
// every other layout comes out as stored, as the samples of an uncompressed
// strip would.
void TTIFFJPEGDecoder::ChooseColourSpaces()
{
    jpeg_decompress_struct& info = FLibrary->Info;
    const bool interleaved = FProperties.PlaneLayout == 1;
    if (interleaved && FProperties.ColorModel == clrYCbCr && info.num_components == 3) {
        info.jpeg_color_space = JCS_YCbCr;
        info.out_color_space = JCS_EXT_BGR;
    } else if (interleaved && FProperties.ColorModel == clrCMYK && info.jpeg_color_space == JCS_YCCK) {
        info.out_color_space = JCS_CMYK;
    } else {
        info.jpeg_color_space = JCS_UNKNOWN;
        info.out_color_space = JCS_UNKNOWN;
    }
}

// A row length of 0 fits no whole row either.
size_t TTIFFJPEGDecoder::RowsWanted(int32_t unpackedSize) const
{
    const size_t lineBytes = FProperties.LineBytes;
    const size_t bytes = SizeOrNothing(unpackedSize);
    if (lineBytes == 0 || bytes % lineBytes != 0)
        RaiseCompressionError(SFractionalJPEGScanline);
    return bytes / lineBytes;
}

// Rows go through a buffer of the library's row length, so that a row length
// shorter than the decoded row cuts the row instead of writing past it.
void TTIFFJPEGDecoder::ReadRows(uint8_t* dest, size_t rows)
{
    TLibrary& library = *FLibrary;
    jpeg_decompress_struct& info = library.Info;
    const size_t lineBytes = FProperties.LineBytes;
    FRow.resize(size_t(info.output_width) * size_t(info.output_components));
    JSAMPROW row = FRow.data();
    size_t read = 0;
    for (; read < rows && info.output_scanline < info.output_height; ++read) {
        const size_t rowGroup = size_t(info.max_v_samp_factor) * DCTSIZE;
        const size_t groupStart = info.output_scanline / rowGroup * rowGroup;
        if (library.Run([&] { return jpeg_read_scanlines(&info, &row, 1); }) == 0)
            break;
        if (library.Source.Ended) {
            // The library decodes a group of rows at once; once the data ran
            // out, the group's rows are its grey fill, not picture.
            read = std::min(read, groupStart);
            break;
        }
        std::memcpy(dest + read * lineBytes, FRow.data(), std::min(lineBytes, FRow.size()));
    }
    // Rows the data did not hold show white, as every damaged area does. A
    // strip asked for no rows may come with no buffer at all.
    if (library.Source.Ended && read < rows)
        std::memset(dest + read * lineBytes, 0xFF, (rows - read) * lineBytes);
    // Rows beyond the buffer are read and dropped, so that every strip ends
    // with the library's finish and its end-of-strip checks.
    while (info.output_scanline < info.output_height)
        if (library.Run([&] { return jpeg_read_scanlines(&info, &row, 1); }) == 0)
            break;
    if (info.output_scanline == info.output_height)
        library.Run([&] { jpeg_finish_decompress(&info); });
}
