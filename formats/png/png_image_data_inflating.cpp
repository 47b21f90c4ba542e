/*
 * Inflates the image data on demand, pulling in IDAT chunks as zlib runs out of input. Read cuts a
 * request into slices, ReadSlice runs inflate until the slice is full, and TakeNextChunk supplies
 * the input. The chunk reader stands one header ahead of the data being inflated, which is how the
 * end of the IDAT run is noticed. SkipRest moves past the remaining IDAT chunks once the rows are
 * read.
 */
#include "formats/png/png_image_data_inflating.h"

#include <algorithm>

TPngImageData::TPngImageData(TPngChunkReader& chunks) : FChunks(chunks)
{
    // FStream starts zeroed, so zlib uses its own allocators, and with avail_in at 0 the first
    // Read fetches the first chunk.
    if (inflateInit(&FStream) != Z_OK)
        RaisePngFault(TPngFault::Compression, "the decompressor cannot start");
}

TPngImageData::~TPngImageData()
{
    inflateEnd(&FStream);
}

// Points the input at the next IDAT chunk and reads the header after it.
bool TPngImageData::TakeNextChunk()
{
    if (!FHasChunk || !FChunks.Is("IDAT"))
        return false;
    const std::span<const uint8_t> data = FChunks.DataComplete() ? FChunks.ReadData() : FChunks.ReadCutData();
    // Inflate goes on reading these bytes after NextHeader below, so the reader has to keep them
    // in place until the next chunk is taken.
    FStream.next_in = const_cast<Bytef*>(data.data());  // inflate only reads its input
    FStream.avail_in = static_cast<uInt>(data.size());
    FHasChunk = FChunks.NextHeader();
    return true;
}

bool TPngImageData::Read(uint8_t* buffer, size_t count)
{
    // Inflate counts its output in 32 bits.
    constexpr size_t kSlice = size_t{1} << 30;
    // A count of 2.5 GiB becomes slices of 1, 1 and 0.5 GiB; a count of 0 succeeds without
    // touching the stream.
    for (size_t done = 0; done < count; done += kSlice)
        if (!ReadSlice(buffer + done, std::min(kSlice, count - done)))
            return false;
    return true;
}

bool TPngImageData::ReadSlice(uint8_t* buffer, size_t count)
{
    FStream.next_out = buffer;
    FStream.avail_out = static_cast<uInt>(count);
    while (FStream.avail_out > 0) {
        // Tested only while output is still wanted, so a stream that ends exactly with the last
        // requested byte is accepted.
        if (FStreamEnded)
            RaisePngFault(TPngFault::ExtraData, "the compressed image data ends before the image");
        if (FStream.avail_in == 0 && !TakeNextChunk())
            return false;
        // Z_BUF_ERROR only means that no progress was possible, as after an empty IDAT chunk; the
        // loop then takes the next one.
        const int result = inflate(&FStream, Z_PARTIAL_FLUSH);
        if (result == Z_STREAM_END) {
            FStreamEnded = true;
            if (FStream.avail_in > 0)
                RaisePngFault(TPngFault::ExtraData, "bytes follow the end of the compressed image data");
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            RaisePngFault(TPngFault::Compression, "the compressed image data is corrupt");
        }
    }
    return true;
}

bool TPngImageData::SkipRest()
{
    while (FHasChunk && FChunks.Is("IDAT")) {
        if (FChunks.DataComplete())
            FChunks.ReadData();
        else
            FChunks.ReadCutData();
        FHasChunk = FChunks.NextHeader();
    }
    return FHasChunk;
}
