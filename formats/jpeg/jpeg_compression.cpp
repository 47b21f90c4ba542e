/*
 * Feeds rows of pixels to libjpeg and gathers the compressed bytes in a vector. The constructor
 * sets up the destination and the parameters and starts the compression, WriteRow passes on one
 * row at a time, and Finish closes the stream and hands the bytes over. In between, the codec
 * writes into a fixed buffer, which the callbacks append to the output when it is full and once
 * more at the end. The calls must keep that order, with as many rows as the height given.
 */
#include "formats/jpeg/jpeg_compression.h"

#include <array>
#include <memory>
#include <new>
#include <utility>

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

// Makes the whole buffer free again; the codec calls it at the start of the compression, and
// FlushFullBuffer after each emptying.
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
    // The codec's error exit does not return, so it is taken only after the catch block has ended
    // and its exception is gone.
    if (outOfMemory)
        ERREXIT1(codec, JERR_OUT_OF_MEMORY, 0);
}

boolean FlushFullBuffer(j_compress_ptr codec)
{
    // The codec asks for this when the buffer has no room left, so all of it is appended, without
    // a look at the free count.
    AppendBuffered(codec, DestinationOf(codec).Buffer.size());
    StartBuffer(codec);
    return TRUE;
}

void FlushRest(j_compress_ptr codec)
{
    TVectorDestination& destination = DestinationOf(codec);
    // The last buffer is usually part full: with 1000 bytes free, 65536 - 1000 = 64536 are
    // appended.
    AppendBuffered(codec, destination.Buffer.size() - destination.Pub.free_in_buffer);
}

// JFIF 1.01 with square pixels and no resolution, baseline at Quality,
// floating-point DCT, libjpeg's default 4:2:0 sampling and standard tables.
void SetParameters(jpeg_compress_struct& info, int quality)
{
    // Comes first, as it resets the settings made below; it also needs the input colour space,
    // which the constructor has set by then.
    jpeg_set_defaults(&info);
    // TRUE keeps the quantisation values within 8 bits, as baseline requires even at low quality.
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = JDCT_FLOAT;
    info.write_JFIF_header = TRUE;
    info.JFIF_major_version = 1;
    info.JFIF_minor_version = 1;
    info.density_unit = 0;
    info.X_density = 1;
    info.Y_density = 1;
}

}  // namespace

// Owns libjpeg's compression object from creation to destruction.
class TJPEGRowCompressor::TCompressor {
public:
    TCompressor()
    {
        // The error manager must be in place before the object is created, as creation may already
        // fail. Creation clears the other fields, so the destination and picture size can only be
        // set afterwards.
        FInfo.err = InstallErrorManager(FErrors, TLostDataWarnings::Fatal);
        RunCodecStep(FErrors, [this] { jpeg_create_compress(&FInfo); });
    }
    // Also frees a compression that was given up before Finish.
    ~TCompressor() { jpeg_destroy_compress(&FInfo); }
    TCompressor(const TCompressor&) = delete;
    TCompressor& operator=(const TCompressor&) = delete;

    jpeg_compress_struct& Info() { return FInfo; }

    template <class TStep>
    void Run(TStep step)
    {
        RunCodecStep(FErrors, step);
    }

    TVectorDestination Destination{};

private:
    TJPEGErrorManager FErrors{};
    jpeg_compress_struct FInfo{};
};

TJPEGRowCompressor::TJPEGRowCompressor(int width, int height, int quality)
    : FCompressor(std::make_unique<TCompressor>()), FRow(static_cast<size_t>(width) * 3)
{
    TVectorDestination& destination = FCompressor->Destination;
    destination.Pub.init_destination = StartBuffer;
    destination.Pub.empty_output_buffer = FlushFullBuffer;
    destination.Pub.term_destination = FlushRest;
    // The codec keeps this path to FOutput until the end, so the object has to stay at its
    // address; copying is deleted.
    destination.Output = &FOutput;
    jpeg_compress_struct& info = FCompressor->Info();
    // Starting the compression already calls init_destination, so the destination must be complete
    // before the step below.
    info.dest = &destination.Pub;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    FCompressor->Run([&] {
        SetParameters(info, quality);
        jpeg_start_compress(&info, TRUE);
    });
}

TJPEGRowCompressor::~TJPEGRowCompressor() = default;

// Copies the row, so the caller's pixels stay as they are, and reads exactly three bytes per
// pixel, leaving out any padding of a bitmap row.
void TJPEGRowCompressor::WriteRow(const uint8_t* bgr)
{
    // The codec takes red first.
    for (size_t i = 0; i < FRow.size(); i += 3) {
        FRow[i] = bgr[i + 2];
        FRow[i + 1] = bgr[i + 1];
        FRow[i + 2] = bgr[i];
    }
    JSAMPROW rows[1] = {FRow.data()};
    FCompressor->Run([&] { jpeg_write_scanlines(&FCompressor->Info(), rows, 1); });
}

std::vector<uint8_t> TJPEGRowCompressor::Finish()
{
    // Flushes the rest through FlushRest, so it must precede the move. It fails if fewer rows than
    // the height were written. The move gives the bytes away, so this works once.
    FCompressor->Run([&] { jpeg_finish_compress(&FCompressor->Info()); });
    return std::move(FOutput);
}

std::vector<uint8_t> CompressJPEG(const TBitmap& bitmap, int quality)
{
    // The codec refuses a picture without pixels, so an empty bitmap must not reach the
    // compressor.
    if (bitmap.Empty())
        return {};
    TJPEGRowCompressor compressor(bitmap.Width(), bitmap.Height(), quality);
    for (int y = 0; y < bitmap.Height(); ++y)
        compressor.WriteRow(bitmap.ScanLine(y));
    return compressor.Finish();
}
