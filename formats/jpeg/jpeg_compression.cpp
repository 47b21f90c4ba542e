#include "formats/jpeg/jpeg_compression.h"

#include <array>
#include <new>

#include <jerror.h>

#include "platform/bitmap.h"
#include "codecs/jpeg_errors.h"

namespace {

// A codec destination that appends its output to a byte vector.
struct TVectorDestination {
    jpeg_destination_mgr Pub;  // first, so the codec's destination pointer reaches the rest
    std::vector<uint8_t>* Output;
    std::array<JOCTET, 65536> Buffer;
};

TVectorDestination& DestinationOf(j_compress_ptr codec)
{
    return *reinterpret_cast<TVectorDestination*>(codec->dest);
}

void StartBuffer(j_compress_ptr codec)
{
    TVectorDestination& destination = DestinationOf(codec);
    destination.Pub.next_output_byte = destination.Buffer.data();
    destination.Pub.free_in_buffer = destination.Buffer.size();
}

// Appends the first Count buffered bytes; runs inside codec calls, where no
// exception may pass, so running out of memory goes the codec's error way.
void AppendBuffered(j_compress_ptr codec, size_t count)
{
    TVectorDestination& destination = DestinationOf(codec);
    bool outOfMemory = false;
    try {
        destination.Output->insert(destination.Output->end(), destination.Buffer.begin(),
                                   destination.Buffer.begin() + static_cast<ptrdiff_t>(count));
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    if (outOfMemory)
        ERREXIT1(codec, JERR_OUT_OF_MEMORY, 0);
}

boolean FlushFullBuffer(j_compress_ptr codec)
{
    AppendBuffered(codec, DestinationOf(codec).Buffer.size());
    StartBuffer(codec);
    return TRUE;
}

void FlushRest(j_compress_ptr codec)
{
    TVectorDestination& destination = DestinationOf(codec);
    AppendBuffered(codec, destination.Buffer.size() - destination.Pub.free_in_buffer);
}

// Owns libjpeg's compression object from creation to destruction.
class TJPEGCompressor {
public:
    TJPEGCompressor()
    {
        FInfo.err = InstallErrorManager(FErrors, TLostDataWarnings::Fatal);
        RunCodecStep(FErrors, [this] { jpeg_create_compress(&FInfo); });
    }
    ~TJPEGCompressor() { jpeg_destroy_compress(&FInfo); }
    TJPEGCompressor(const TJPEGCompressor&) = delete;
    TJPEGCompressor& operator=(const TJPEGCompressor&) = delete;

    jpeg_compress_struct& Info() { return FInfo; }

    template <class TStep>
    void Run(TStep step)
    {
        RunCodecStep(FErrors, step);
    }

private:
    TJPEGErrorManager FErrors{};
    jpeg_compress_struct FInfo{};
};

// JFIF 1.01 with square pixels and no resolution, baseline at Quality,
// floating-point DCT, libjpeg's default 4:2:0 sampling and standard tables.
void SetParameters(jpeg_compress_struct& info, int quality)
{
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = JDCT_FLOAT;
    info.write_JFIF_header = TRUE;
    info.JFIF_major_version = 1;
    info.JFIF_minor_version = 1;
    info.density_unit = 0;
    info.X_density = 1;
    info.Y_density = 1;
}

// The bitmap holds blue, green, red; the codec takes red first.
void ReadRowAsRGB(const TBitmap& bitmap, int y, std::vector<JSAMPLE>& out)
{
    const uint8_t* pixel = bitmap.ScanLine(y);
    for (size_t i = 0; i < out.size(); i += 3, pixel += 3) {
        out[i] = pixel[2];
        out[i + 1] = pixel[1];
        out[i + 2] = pixel[0];
    }
}

}  // namespace

std::vector<uint8_t> CompressJPEG(const TBitmap& bitmap, int quality)
{
    std::vector<uint8_t> output;
    if (bitmap.Empty())
        return output;

    TVectorDestination destination{};
    destination.Pub.init_destination = StartBuffer;
    destination.Pub.empty_output_buffer = FlushFullBuffer;
    destination.Pub.term_destination = FlushRest;
    destination.Output = &output;
    TJPEGCompressor compressor;
    jpeg_compress_struct& info = compressor.Info();
    info.dest = &destination.Pub;

    info.image_width = static_cast<JDIMENSION>(bitmap.Width());
    info.image_height = static_cast<JDIMENSION>(bitmap.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    compressor.Run([&] {
        SetParameters(info, quality);
        jpeg_start_compress(&info, TRUE);
    });

    std::vector<JSAMPLE> row(static_cast<size_t>(bitmap.Width()) * 3);
    JSAMPROW rows[1] = {row.data()};
    for (int y = 0; y < bitmap.Height(); ++y) {
        ReadRowAsRGB(bitmap, y, row);
        compressor.Run([&] { jpeg_write_scanlines(&info, rows, 1); });
    }
    compressor.Run([&] { jpeg_finish_compress(&info); });
    return output;
}
